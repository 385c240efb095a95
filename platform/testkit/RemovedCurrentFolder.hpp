// The current folder removed while this object lives: it makes a new temporary folder, makes
// it the current folder and removes it, as a host's folder may vanish under a running program.
// The end of the object goes back to the folder that was current before. Header-only; Linux.
// Main thread.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace pf::test {

class RemovedCurrentFolder {
public:
    RemovedCurrentFolder() {
        std::error_code ec;
        m_previous = std::filesystem::current_path(ec);
        auto base = std::filesystem::temp_directory_path(ec);
        std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / "merrow-gone-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (m_previous.empty() || ::mkdtemp(buffer.data()) == nullptr) {
            return;
        }
        if (::chdir(buffer.data()) != 0) {
            ::rmdir(buffer.data());
            return;
        }
        m_removed = ::rmdir(buffer.data()) == 0;
    }
    RemovedCurrentFolder(const RemovedCurrentFolder&) = delete;
    RemovedCurrentFolder& operator=(const RemovedCurrentFolder&) = delete;
    ~RemovedCurrentFolder() {
        if (!m_previous.empty()) {
            (void)::chdir(m_previous.c_str());
        }
    }

    // Whether the current folder is a removed one now.
    bool removed() const { return m_removed; }

private:
    std::filesystem::path m_previous;
    bool m_removed = false;
};

}  // namespace pf::test
