/*
 * Text operations on UTF-8 strings, with ICU supplying the Unicode rules. Functions that count or
 * cut by user-visible characters go through GraphemeWalker, which drives one break iterator per
 * thread and reports byte offsets. Case mapping, rangeOf and canonical comparison convert to
 * UTF-16 first, while contains, replacement and splitting compare raw bytes. Trimming and the
 * emoji tests decode one code point at a time. ICU's offsets are 32-bit, so the functions that
 * index bytes with them check the text's size first.
 */
#include "platform/values/Text.hpp"

#include <memory>
#include <optional>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "platform/runtime/Error.hpp"
#include "platform/values/Utf16.hpp"

namespace pf::text {

namespace {

// One character-break iterator per thread: creating one loads rules, so it is kept.
icu::BreakIterator& characterBreaks() {
    // The iterator carries a text and a position, so threads cannot share it. For the same reason
    // a thread may have just one GraphemeWalker alive at a time: a second would take over the
    // first one's iterator.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !made) {
            fatal("ICU character break iterator unavailable");
        }
        return made;
    }();
    return *iterator;
}

// Walks the grapheme boundaries of a UTF-8 text; boundaries are byte offsets, so slices
// keep the original bytes.
class GraphemeWalker {
public:
    // The bytes are not copied, so the text must outlive the walker.
    explicit GraphemeWalker(std::string_view text) : m_size(text.size()) {
        precondition(text.size() <= static_cast<std::size_t>(INT32_MAX), "text longer than 2 GiB");
        UErrorCode status = U_ZERO_ERROR;
        m_utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
        characterBreaks().setText(m_utext, status);
        if (U_FAILURE(status)) {
            fatal("ICU could not read a text for character breaks");
        }
        characterBreaks().first();
    }
    ~GraphemeWalker() {
        // Detach the shared iterator from the text before it goes away.
        UErrorCode status = U_ZERO_ERROR;
        UText* empty = utext_openUTF8(nullptr, "", 0, &status);
        characterBreaks().setText(empty, status);
        utext_close(empty);
        utext_close(m_utext);
    }
    GraphemeWalker(const GraphemeWalker&) = delete;
    GraphemeWalker& operator=(const GraphemeWalker&) = delete;

    // The byte offset after the next character, or none at the end.
    std::optional<std::size_t> next() {
        std::int32_t boundary = characterBreaks().next();
        if (boundary == icu::BreakIterator::DONE) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(boundary);
    }

    // The byte offset after `count` characters, clamped to the text.
    std::size_t advance(std::int64_t count) {
        // Counts from where the iterator stands, so a second call goes on from the first, yet a
        // count of 0 returns 0 and not the current position. Callers therefore pass positive
        // counts only.
        std::size_t offset = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            auto boundary = next();
            if (!boundary) {
                return m_size;
            }
            offset = *boundary;
        }
        return offset;
    }

private:
    UText* m_utext = nullptr;
    std::size_t m_size;
};

// Decodes the code point at `i` and moves past it; an invalid sequence reads as U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    // Needs `i` inside the text. At least one byte is consumed even when the sequence is invalid,
    // so loops over it end.
    UChar32 c = 0;
    std::int32_t index = static_cast<std::int32_t>(i);
    U8_NEXT_OR_FFFD(reinterpret_cast<const std::uint8_t*>(text.data()), index,
                    static_cast<std::int32_t>(text.size()), c);
    i = static_cast<std::size_t>(index);
    return static_cast<char32_t>(c);
}

// Moves `start` forward and `end` back over whole code points; for " a\t" they become 1 and 2,
// leaving "a". An invalid sequence stops the trimming and stays in the result. When everything is
// trimmed, `start` reaches `end`, the second loop does not run and the result is empty.
template <class Predicate>
std::string trimmed(std::string_view text, Predicate isTrimmed) {
    precondition(text.size() <= static_cast<std::size_t>(INT32_MAX), "text longer than 2 GiB");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t start = 0;
    std::int32_t end = static_cast<std::int32_t>(text.size());
    while (start < end) {
        std::int32_t at = start;
        UChar32 c = 0;
        U8_NEXT(bytes, at, end, c);
        if (c < 0 || !isTrimmed(static_cast<char32_t>(c))) {
            break;
        }
        start = at;
    }
    while (end > start) {
        std::int32_t at = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, at, c);
        if (c < 0 || !isTrimmed(static_cast<char32_t>(c))) {
            break;
        }
        end = at;
    }
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

const icu::Normalizer2& nfc() {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance, so it must not be deleted.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !normalizer) {
        fatal("ICU NFC normaliser unavailable");
    }
    return *normalizer;
}

icu::UnicodeString normalizedNfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = nfc().normalize(utf16::fromUtf8(text), status);
    if (U_FAILURE(status)) {
        fatal("ICU could not normalise a text");
    }
    return result;
}

}  // namespace

// Copies well-formed sequences byte for byte and puts U+FFFD in place of the others. The result
// can outgrow the reserved size, as one bad byte becomes three: "a", 0xFF, "b" turns into five
// bytes.
std::string validUtf8(std::string_view text) {
    precondition(text.size() <= static_cast<std::size_t>(INT32_MAX), "text longer than 2 GiB");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto end = static_cast<std::int32_t>(text.size());
    std::string out;
    out.reserve(text.size());
    std::int32_t at = 0;
    while (at < end) {
        const std::int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, end, c);
        if (c < 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(text.data() + start, static_cast<std::size_t>(at - start));
        }
    }
    return out;
}

std::int64_t utf16Length(std::string_view text) {
    return utf16::length(text);
}

// An "e" followed by a combining accent counts as one, and so does a CR LF pair. An empty text
// gives 0.
std::int64_t graphemeCount(std::string_view text) {
    GraphemeWalker walker(text);
    std::int64_t count = 0;
    while (walker.next()) {
        ++count;
    }
    return count;
}

std::string graphemePrefix(std::string_view text, std::int64_t count) {
    if (count <= 0) {
        return {};
    }
    GraphemeWalker walker(text);
    // A count beyond the end is clamped by advance(), so the whole text comes back.
    return std::string(text.substr(0, walker.advance(count)));
}

std::string graphemeSuffixFrom(std::string_view text, std::int64_t offset) {
    if (offset <= 0) {
        return std::string(text);
    }
    GraphemeWalker walker(text);
    // With an offset past the end, advance() returns the text's size, which substr() accepts and
    // answers with an empty string.
    return std::string(text.substr(walker.advance(offset)));
}

// Both cuts use one walker, the second going on from the first: for "abcd", offset 1 and count 2,
// advance(1) gives 1 and advance(2) then gives 3, so the result is "bc". A negative offset counts
// as 0 and does not shorten the count.
std::string graphemeSubstring(std::string_view text, std::int64_t offset, std::int64_t count) {
    if (count <= 0) {
        return {};
    }
    GraphemeWalker walker(text);
    std::size_t start = offset > 0 ? walker.advance(offset) : 0;
    std::size_t end = start < text.size() ? walker.advance(count) : start;
    if (start >= text.size()) {
        return {};
    }
    return std::string(text.substr(start, end - start));
}

// The root locale keeps the result independent of the user's language: "i" becomes "I" even on a
// Turkish system. The length may change, as "ß" becomes "SS".
std::string uppercased(std::string_view text) {
    icu::UnicodeString s = utf16::fromUtf8(text);
    s.toUpper(icu::Locale::getRoot());
    return utf16::toUtf8(s);
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString s = utf16::fromUtf8(text);
    s.toLower(icu::Locale::getRoot());
    return utf16::toUtf8(s);
}

std::string titlecased(std::string_view text) {
    icu::UnicodeString s = utf16::fromUtf8(text);
    // With no iterator passed in, ICU finds the words itself. It also lowers the letters after the
    // first, so "hELLO wORLD" becomes "Hello World".
    s.toTitle(nullptr, icu::Locale::getRoot());
    return utf16::toUtf8(s);
}

bool contains(std::string_view text, std::string_view needle) {
    // find() would report an empty needle at offset 0, so it is ruled out first. Bytes are
    // compared as they are: a precomposed "é" is not found in a text that spells it with a
    // combining accent.
    return !needle.empty() && text.find(needle) != std::string_view::npos;
}

// The range counts UTF-16 units, not bytes of the UTF-8 arguments. For "X" in "aXbX", searching
// forward gives {1, 1} and backward {3, 1}.
Range rangeOf(std::string_view text, std::string_view needle, SearchDirection direction) {
    if (needle.empty()) {
        return Range::notFound();
    }
    icu::UnicodeString haystack = utf16::fromUtf8(text);
    icu::UnicodeString wanted = utf16::fromUtf8(needle);
    std::int32_t at =
        direction == SearchDirection::Forward ? haystack.indexOf(wanted) : haystack.lastIndexOf(wanted);
    if (at < 0) {
        return Range::notFound();
    }
    return Range{at, wanted.length()};
}

std::string replacingOccurrences(std::string_view text, std::string_view target,
                                 std::string_view replacement) {
    // An empty target would be found at the same offset again and again, and the loop below would
    // not end.
    if (target.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(target); at != std::string_view::npos; at = text.find(target, from)) {
        result.append(text.substr(from, at - from));
        result.append(replacement);
        // Continues after the target in the source text, so matches don't overlap and replacements
        // are not searched again: replacing "aa" by "b" in "aaa" gives "ba".
        from = at + target.size();
    }
    result.append(text.substr(from));
    return result;
}

// Keeps empty pieces, so n separators give n + 1 pieces: ",a," split at "," is "", "a", "". An
// empty text gives one empty piece. An empty separator is handled apart because the loop would not
// advance past it.
std::vector<std::string> components(std::string_view text, std::string_view separator) {
    if (separator.empty()) {
        return {std::string(text)};
    }
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, from)) {
        pieces.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    pieces.emplace_back(text.substr(from));
    return pieces;
}

// Drops the empty pieces that components() keeps, so ",a," gives just "a" and an empty text gives
// no pieces.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    for (auto& piece : components(text, separator)) {
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

// Digits, punctuation and spaces have no strong direction and give none, which lets a caller go on
// to the next character.
std::optional<bool> strongDirectionIsRightToLeft(char32_t c) {
    switch (u_charDirection(static_cast<UChar32>(c))) {
        case U_LEFT_TO_RIGHT:
            return false;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
            return true;
        default:
            return std::nullopt;
    }
}

// Tab is named because Unicode classes it as a control character, not as a space separator. The
// no-break space is a separator and counts; the zero-width space is not.
bool isWhitespace(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// Adds line feed, vertical tab, form feed and carriage return (0x0A to 0x0D), next line, and the
// line and paragraph separators, none of which isWhitespace() accepts.
bool isWhitespaceOrNewline(char32_t c) {
    return isWhitespace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    return trimmed(text, isWhitespaceOrNewline);
}

std::string trimmingWhitespace(std::string_view text) {
    return trimmed(text, isWhitespace);
}

// Normalising both sides makes "é" equal to "e" with a combining accent. The order is weak because
// such equivalents can differ in their bytes. Comparing by code point matters above U+FFFF:
// U+1F600 sorts after U+FF5E, though its first UTF-16 unit, 0xD83D, is smaller.
std::weak_ordering compareCanonical(std::string_view a, std::string_view b) {
    std::int8_t order = normalizedNfc(a).compareCodePointOrder(normalizedNfc(b));
    if (order < 0) {
        return std::weak_ordering::less;
    }
    return order > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    return compareCanonical(a, b) == std::weak_ordering::equivalent;
}

// The ranges also hold the variation selectors (FE00 to FE0F) and the combining marks for symbols
// (20D0 to 20FF), so a heart written as U+2764 U+FE0F passes code point by code point.
bool isEmojiScalar(char32_t c) {
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x1F600, 0x1F64F}, {0x1F300, 0x1F5FF}, {0x1F680, 0x1F6FF}, {0x1F1E6, 0x1F1FF}, {0x2600, 0x26FF},
        {0x2700, 0x27BF},   {0xFE00, 0xFE0F},   {0x1F900, 0x1F9FF}, {0x20D0, 0x20FF},
    };
    for (const auto& [low, high] : kRanges) {
        if (c >= low && c <= high) {
            return true;
        }
    }
    return false;
}

// Kept apart from isEmojiScalar() so that joined sequences pass containsOnlyEmoji() while a lone
// joiner does not make containsEmoji() true.
bool isZeroWidthJoiner(char32_t c) {
    return c == 0x200D;
}

bool containsOnlyEmoji(std::string_view text) {
    precondition(text.size() <= static_cast<std::size_t>(INT32_MAX), "text longer than 2 GiB");
    if (text.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = nextCodePoint(text, i);
        // Invalid bytes are decoded as U+FFFD, which lies in none of the ranges, so a damaged text
        // gives false.
        if (!isEmojiScalar(c) && !isZeroWidthJoiner(c)) {
            return false;
        }
    }
    return true;
}

bool containsEmoji(std::string_view text) {
    precondition(text.size() <= static_cast<std::size_t>(INT32_MAX), "text longer than 2 GiB");
    for (std::size_t i = 0; i < text.size();) {
        if (isEmojiScalar(nextCodePoint(text, i))) {
            return true;
        }
    }
    return false;
}

// Takes each user-visible character as one glyph; no font is consulted, so ligatures are not
// accounted for.
std::int64_t approximateGlyphCount(std::string_view text) {
    return graphemeCount(text);
}

}  // namespace pf::text
