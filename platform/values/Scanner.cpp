/*
 * Reads tokens from a UTF-16 copy of the text, moving a cursor forward. Each scan starts where
 * skipped() says the next wanted character is, works on local offsets and writes m_location only
 * once it has succeeded, which is how a failed scan leaves the cursor alone. Results are cut from
 * the text itself and converted back to UTF-8, without the skipped characters.
 */
#include "platform/values/Scanner.hpp"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "platform/runtime/Error.hpp"
#include "platform/values/Text.hpp"
#include "platform/values/Utf16.hpp"

namespace pf {

namespace {

int hexDigitValue(char16_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

Scanner::Scanner(std::string_view text)
    : m_text(utf16::fromUtf8(text)), m_skip(text::isWhitespaceOrNewline) {}

void Scanner::setCharactersToBeSkipped(CharacterPredicate skip) {
    m_skip = std::move(skip);
}

void Scanner::setLocation(std::int64_t location) {
    // Checked in 64 bits, before the narrowing cast could wrap a large value. The text's length
    // itself is allowed and means the end.
    if (location < 0 || location > m_text.length()) {
        fatal("Scanner location outside the text");
    }
    m_location = static_cast<std::int32_t>(location);
}

// Finds the first offset past the skip set but leaves m_location alone. It steps by whole code
// points, so a surrogate pair is tested as one character and never split.
std::int32_t Scanner::skipped() const {
    std::int32_t at = m_location;
    if (!m_skip) {
        return at;
    }
    while (at < m_text.length()) {
        UChar32 c = m_text.char32At(at);
        if (!m_skip(static_cast<char32_t>(c))) {
            break;
        }
        at += U16_LENGTH(c);
    }
    return at;
}

bool Scanner::isAtEnd() const {
    return skipped() >= m_text.length();
}

// Returns the offset in the text just after the match. Folding compares one code point with one,
// so "ss" does not match "ß".
std::optional<std::int32_t> Scanner::matchAt(std::int32_t at, const icu::UnicodeString& wanted) const {
    std::int32_t i = at;
    std::int32_t j = 0;
    while (j < wanted.length()) {
        if (i >= m_text.length()) {
            return std::nullopt;
        }
        UChar32 a = m_text.char32At(i);
        UChar32 b = wanted.char32At(j);
        if (a != b &&
            (m_caseSensitive || u_foldCase(a, U_FOLD_CASE_DEFAULT) != u_foldCase(b, U_FOLD_CASE_DEFAULT))) {
            return std::nullopt;
        }
        i += U16_LENGTH(a);
        j += U16_LENGTH(b);
    }
    return i;
}

std::string Scanner::slice(std::int32_t from, std::int32_t to) const {
    return utf16::toUtf8(m_text.tempSubString(from, to - from));
}

std::optional<std::string> Scanner::scanString(std::string_view string) {
    icu::UnicodeString wanted = utf16::fromUtf8(string);
    if (wanted.isEmpty()) {
        return std::nullopt;
    }
    std::int32_t start = skipped();
    auto end = matchAt(start, wanted);
    if (!end) {
        return std::nullopt;
    }
    m_location = *end;
    return slice(start, *end);
}

std::optional<std::string> Scanner::scanUpTo(std::string_view string) {
    icu::UnicodeString wanted = utf16::fromUtf8(string);
    std::int32_t start = skipped();
    std::int32_t stop = start;
    // An empty `string` never stops the loop, so the rest of the text is read. For "  ab;c" and
    // ";", the start is 2 and the stop 4: "ab" is returned and the cursor rests on the ";".
    while (stop < m_text.length() && (wanted.isEmpty() || !matchAt(stop, wanted))) {
        stop += U16_LENGTH(m_text.char32At(stop));
    }
    if (stop == start) {
        return std::nullopt;
    }
    m_location = stop;
    return slice(start, stop);
}

std::optional<std::uint32_t> Scanner::scanHexInt32() {
    std::int32_t at = skipped();
    const std::int32_t length = m_text.length();
    // The prefix is passed over only when a digit follows it. In "0xg" the "0" is read as the
    // number and the cursor stops at the "x".
    if (at + 2 < length && m_text.charAt(at) == u'0' &&
        (m_text.charAt(at + 1) == u'x' || m_text.charAt(at + 1) == u'X') &&
        hexDigitValue(m_text.charAt(at + 2)) >= 0) {
        at += 2;
    }
    if (at >= length || hexDigitValue(m_text.charAt(at)) < 0) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (; at < length; ++at) {
        int digit = hexDigitValue(m_text.charAt(at));
        if (digit < 0) {
            break;
        }
        // Capping at 2^32 keeps the product within 64 bits however many digits follow, and still
        // tells an overflow from FFFFFFFF, which is returned as it is.
        value = std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(digit),
                                        UINT32_MAX + std::uint64_t{1});
    }
    m_location = at;
    return value > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

}  // namespace pf
