/*
 * Turns a marked-up text into an attributed one by finding passages and stripping markers as two
 * separate steps. The scanner records each passage with its offset in the marked-up text. The
 * strip then works on a UTF-16 copy through a flag per unit, so original offsets stay usable while
 * markers disappear. A map from original to stripped offsets joins the two results into ranges,
 * which initWithString uses to lay the tag attributes over the default ones.
 */
#include "NKExtensions/core/BBCode.hpp"

#include <unicode/unistr.h>

#include "platform/values/Text.hpp"
#include "platform/values/Utf16.hpp"

namespace nk {

namespace {

std::string openingMarker(std::string_view tag) {
    return "[" + std::string(tag) + "]";
}
std::string closingMarker(std::string_view tag) {
    return "[/" + std::string(tag) + "]";
}

// Marks the units of every occurrence of `marker` among the kept units of `text`, left to right
// and without overlaps, as removed. Occurrences are matched in the text as it reads with the
// earlier removals applied.
void removeOccurrences(const icu::UnicodeString& text, std::vector<bool>& kept,
                       const icu::UnicodeString& marker) {
    std::vector<std::int32_t> positions;  // original indices of the kept units
    icu::UnicodeString current;
    for (std::int32_t i = 0; i < text.length(); ++i) {
        if (kept[static_cast<std::size_t>(i)]) {
            positions.push_back(i);
            current.append(text.charAt(i));
        }
    }
    if (marker.isEmpty()) {
        return;
    }
    // The search runs on a copy that is not rebuilt between hits, so a marker formed only by
    // joining the pieces around a hit stays: "[[b]b]" loses units 1 to 3 and keeps "[b]".
    std::int32_t from = 0;
    while (true) {
        const std::int32_t at = current.indexOf(marker, from);
        if (at < 0) {
            break;
        }
        for (std::int32_t k = at; k < at + marker.length(); ++k) {
            // A hit counts kept units, so it is mapped back to original indices. In "[/[b]b]"
            // without its "[b]", the closing marker found at 0 covers the original units 0, 1, 5
            // and 6.
            kept[static_cast<std::size_t>(positions[static_cast<std::size_t>(k)])] = false;
        }
        from = at + marker.length();
    }
}

}  // namespace

std::string rawValue(BBCodeTag tag) {
    switch (tag) {
        case BBCodeTag::Bold:
            return "b";
    }
    // Reached only by a value outside the enumerators.
    return "b";
}

std::optional<BBCodeTag> bbCodeTagFromRawValue(std::string_view raw) {
    if (raw == "b") {
        return BBCodeTag::Bold;
    }
    return std::nullopt;
}

bool scanBBCodeOpeningTag(pf::Scanner& scanner, std::string_view tag) {
    const std::string opening = openingMarker(tag);
    (void)scanner.scanUpTo(opening);
    return scanner.scanString(opening).has_value();
}

std::optional<std::string> scanBBCodeClosingTag(pf::Scanner& scanner, std::string_view tag) {
    const std::string closing = closingMarker(tag);
    std::optional<std::string> passage = scanner.scanUpTo(closing);
    // The marker is consumed before the passage is judged, so an empty pair "[b][/b]" gives no
    // passage but still moves the scanner past both markers.
    const bool closed = scanner.scanString(closing).has_value();
    if (!closed || !passage || passage->empty()) {
        return std::nullopt;
    }
    return passage;
}

std::vector<pf::Range> parseBBCode(std::string& text, std::string_view tag) {
    const std::string opening = openingMarker(tag);
    const std::string closing = closingMarker(tag);
    if (!pf::text::contains(text, opening) || !pf::text::contains(text, closing)) {
        return {};
    }

    struct Passage {
        std::int64_t location;  // UTF-16 offset in the marked-up text
        std::string text;
    };
    std::vector<Passage> passages;
    pf::Scanner scanner(text);
    // Nothing is skipped, so blanks at the start of a passage stay in its text and the recorded
    // start belongs to its first unit.
    scanner.setCharactersToBeSkipped({});
    while (scanBBCodeOpeningTag(scanner, tag)) {
        // Must be read between the two scans: the opening marker is already consumed, so this is
        // where the passage begins.
        const std::int64_t start = scanner.location();
        if (auto passage = scanBBCodeClosingTag(scanner, tag)) {
            passages.push_back({start, std::move(*passage)});
        }
    }

    const icu::UnicodeString original = pf::utf16::fromUtf8(text);
    std::vector<bool> kept(static_cast<std::size_t>(original.length()), true);
    removeOccurrences(original, kept, pf::utf16::fromUtf8(opening));
    // Runs after the opening markers are gone, so it also removes a closing marker that their
    // removal has just put together.
    removeOccurrences(original, kept, pf::utf16::fromUtf8(closing));

    // strippedIndex[i]: the offset in the stripped text of the original unit i.
    std::vector<std::int64_t> strippedIndex(kept.size() + 1, 0);
    icu::UnicodeString stripped;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        strippedIndex[i] = stripped.length();
        if (kept[i]) {
            stripped.append(original.charAt(static_cast<std::int32_t>(i)));
        }
    }
    strippedIndex[kept.size()] = stripped.length();

    std::vector<pf::Range> ranges;
    for (const Passage& passage : passages) {
        const icu::UnicodeString units = pf::utf16::fromUtf8(passage.text);
        const auto from = static_cast<std::size_t>(passage.location);
        const auto to = from + static_cast<std::size_t>(units.length());
        // The bound is tested first because the loop below indexes the flags up to this end.
        bool intact = to <= kept.size();
        for (std::size_t i = from; intact && i < to; ++i) {
            intact = kept[i];
        }
        if (intact) {
            // With every unit kept, the passage is contiguous in the stripped text and its length
            // carries over. For "a[b]x[/b]c" the passage starts at 4, strippedIndex[4] is 1, and
            // the range is 1 with length 1 in "axc".
            ranges.push_back({strippedIndex[from], units.length()});
        }
    }
    text = pf::utf16::toUtf8(stripped);
    return ranges;
}

pf::AttributedString initWithString(std::string_view string, BBCodeTag bbcodeTag,
                                    const pf::TextAttributes& defaultAttributes,
                                    const pf::TextAttributes& tagAttributes) {
    std::string copy(string);
    // Rewrites the copy in place, so it has to come before the attributed text is built: the
    // ranges fit only the stripped text.
    const std::vector<pf::Range> ranges = parseBBCode(copy, rawValue(bbcodeTag));
    pf::AttributedString result(copy, defaultAttributes);
    for (const pf::Range& range : ranges) {
        result.addAttributes(tagAttributes, range);
    }
    return result;
}

}  // namespace nk
