// Feeds arbitrary bytes to a directory bundle as its English localisation table, then looks
// texts up in it. A table that does not read as a JSON object of texts gives every key back
// unchanged; one that does gives its texts, and the key itself for every key it lacks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Logger.hpp"

namespace {

namespace fs = std::filesystem;

// One directory for the whole run; the table file is rewritten for each input.
const fs::path& bundleDirectory() {
    static const fs::path directory = [] {
        std::string pattern = (fs::temp_directory_path() / "merrow-strings-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        const fs::path made(pattern);
        fs::create_directories(made / "strings");
        pf::FileManager::setSyncWrites(false);
        // Unreadable tables are logged; the log would only slow the run down.
        pf::Logger::shared().setSinks({});
        std::atexit([] { fs::remove_all(bundleDirectory()); });
        return made;
    }();
    return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const fs::path& directory = bundleDirectory();
    if (!pf::FileManager::writeAtomic(directory / "strings" / "Localizable.en.json", text).ok()) {
        std::abort();
    }
    // A new bundle each time: a bundle keeps a table once it has read it.
    auto bundle = pf::Bundle::fromDirectory("fuzz", "fuzz.strings", directory);
    for (std::string_view key : {"greeting", "nfb.selectAll", "a\"b", "\xc3\xa9"}) {
        // A key of the table gives its text with or without a fallback; a missing key gives
        // the fallback, or the key itself without one.
        const std::string found = bundle->localizedString(key);
        const std::string withFallback = bundle->localizedString(key, "fallback");
        if (found != withFallback && !(found == key && withFallback == "fallback")) {
            std::abort();
        }
    }
    (void)bundle->localizedString("greeting", {}, "Other");
    return 0;
}
