// Feeds arbitrary text to the bold markup ("[b]" … "[/b]"), as bot texts and typed search
// texts reach it. Every passage it finds must lie inside the text left once the markers are
// removed, in text order, and the attributed text must be exactly that text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "NKExtensions/core/BBCode.hpp"
#include "NKExtensions/core/StringHelpers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string stripped = text;
    const auto ranges = nk::parseBBCode(stripped, "b");
    const pf::AttributedString plain(stripped);
    std::int64_t previousEnd = 0;
    for (const pf::Range& range : ranges) {
        if (range.loc < previousEnd || range.len <= 0 || range.loc + range.len > plain.length()) {
            std::abort();
        }
        previousEnd = range.loc + range.len;
    }
    const pf::AttributedString bold = nk::attributedWithBold(text, 17);
    if (bold.string() != plain.string()) {
        std::abort();
    }
    return 0;
}
