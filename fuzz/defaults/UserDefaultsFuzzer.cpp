// Feeds arbitrary bytes to the user defaults as the stored text of a suite, then reads it. A
// text that is not a defaults document opens as an empty suite; one that is gives its values
// and its Base64 data back, a key never being both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/Logger.hpp"
#include "platform/runtime/UserDefaults.hpp"
#include "platform/runtime/UserDefaultsBackend.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        // Unreadable domains are logged; the log would only slow the run down.
        pf::Logger::shared().setSinks({});
        return true;
    }();
    (void)quiet;
    auto backend = std::make_shared<pf::MemoryDefaultsBackend>();
    if (!backend->save("fuzz", std::string(reinterpret_cast<const char*>(data), size)).ok()) {
        std::abort();
    }
    // A new backend forgets the suites opened before, so the suite is read again.
    pf::UserDefaults::setBackend(backend);
    auto defaults = pf::UserDefaults::suite("fuzz");
    if (!defaults) {
        std::abort();  // a memory backend always opens
    }
    for (std::string_view key : {"initialContext", "userEmail", "a", ""}) {
        if (defaults->value(key) && defaults->data(key)) {
            std::abort();
        }
    }
    return 0;
}
