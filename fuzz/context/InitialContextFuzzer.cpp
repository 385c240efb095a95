// Feeds arbitrary bytes to the reading of an initial-context text, as the demo launcher reads
// the text its editor saved: a JSON object text whose members become context entries. The
// entries must write back as a context text and read back as the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "Merrow/botmodel/OVContextObject.hpp"
#include "Merrow/botmodel/Stringify.hpp"
#include "Merrow/storemodel/ModelStringConversions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto context = ov::json(text);
    if (!context) {
        return 0;
    }
    const auto entries = OVContextObject::fromJSON(*context);
    const auto written = ov::stringify(ov::toJSON(entries));
    if (!written) {
        std::abort();  // read from JSON, so it can be written as JSON
    }
    auto again = ov::json(*written);
    if (!again) {
        std::abort();
    }
    const auto reread = OVContextObject::fromJSON(*again);
    const std::unordered_set<OVContextObject> first(entries.begin(), entries.end());
    const std::unordered_set<OVContextObject> second(reread.begin(), reread.end());
    if (first != second || reread.size() != entries.size()) {
        std::abort();
    }
    return 0;
}
