/*
 * Makes a uniquely named directory, hands it to the base class as the home, and deletes it with
 * its contents when the sandbox is destroyed.
 */
#include "platform/testkit/TempSandbox.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/Error.hpp"

namespace pf::test {

namespace {

std::filesystem::path makeTempHome() {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / "merrow-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp writes the unique name over the X's in place, so it needs a writable buffer that
    // ends in a zero.
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        fatal("TempSandbox: cannot create a temporary directory");
    }
    return std::filesystem::path(buffer.data());
}

}  // namespace

TempSandbox::TempSandbox() : Sandbox(makeTempHome()) {}

TempSandbox::~TempSandbox() {
    // With an error code, a failed delete is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(home(), ec);
}

std::shared_ptr<TempSandbox> TempSandbox::install() {
    auto sandbox = std::make_shared<TempSandbox>();
    Sandbox::setCurrent(sandbox);
    return sandbox;
}

}  // namespace pf::test
