// A cursor over a text that reads strings and hexadecimal numbers, as the platform's scanner.
//
// Before each scan the scanner skips the characters of its skip set (white space and line
// breaks unless set otherwise). A scan that fails leaves the location where it was, skipped
// characters included. String comparisons ignore case by default (simple case folding, one
// code point against one); `setCaseSensitive(true)` makes them exact. Locations count UTF-16
// units of the text. Texts are UTF-8 at the API.
//
// A value owned by its user; one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/unistr.h>

namespace pf {

class Scanner {
public:
    using CharacterPredicate = std::function<bool(char32_t)>;

    explicit Scanner(std::string_view text);

    // The characters skipped before each scan; an empty function skips nothing.
    void setCharactersToBeSkipped(CharacterPredicate skip);
    void setCaseSensitive(bool caseSensitive) { m_caseSensitive = caseSensitive; }
    bool caseSensitive() const { return m_caseSensitive; }

    // The UTF-16 offset of the next character to read. Setting it beyond the text is a
    // programming error.
    std::int64_t location() const { return m_location; }
    void setLocation(std::int64_t location);

    // True when only characters of the skip set remain.
    bool isAtEnd() const;

    // Reads `string` when the text continues with it; returns the text as it stands there.
    std::optional<std::string> scanString(std::string_view string);

    // Reads up to, not including, the next occurrence of `string`, or to the end of the text
    // when it does not occur. Fails when nothing would be read: at the end, or when the text
    // continues with `string` right away.
    std::optional<std::string> scanUpTo(std::string_view string);

    // Reads hexadecimal digits after an optional "0x" or "0X". A value beyond 32 bits gives
    // UINT32_MAX and all its digits are consumed. Fails when no hex digit follows.
    std::optional<std::uint32_t> scanHexInt32();

private:
    std::int32_t skipped() const;
    std::optional<std::int32_t> matchAt(std::int32_t at, const icu::UnicodeString& wanted) const;
    std::string slice(std::int32_t from, std::int32_t to) const;

    icu::UnicodeString m_text;
    std::int32_t m_location = 0;
    CharacterPredicate m_skip;
    bool m_caseSensitive = false;
};

}  // namespace pf
