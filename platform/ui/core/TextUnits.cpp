#include "platform/ui/core/TextUnits.hpp"

#include <algorithm>
#include <memory>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include "platform/values/Text.hpp"
#include "platform/values/Utf16.hpp"

namespace pf::textunits {

std::u16string toUtf16(std::string_view text) {
    const icu::UnicodeString s = utf16::fromUtf8(text);
    return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

std::string toUtf8(const std::u16string& text) {
    const icu::UnicodeString s(text.data(), static_cast<std::int32_t>(text.size()));
    return utf16::toUtf8(s);
}

namespace {

// The character boundary before (`forward` false) or after `offset`; the break iterator reads
// the text in place, around the offset only. Falls back to code points if ICU fails.
std::int64_t characterBoundary(const std::u16string& text, std::int64_t offset, bool forward) {
    const auto length = static_cast<std::int64_t>(text.size());
    if (forward ? offset >= length : offset <= 0) {
        return forward ? length : 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUChars(nullptr, text.data(), length, &status);
    UBreakIterator* characters = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_SUCCESS(status)) {
        ubrk_setUText(characters, utext, &status);
    }
    std::int64_t result = 0;
    if (U_SUCCESS(status)) {
        const int32_t at = forward ? ubrk_following(characters, static_cast<int32_t>(offset))
                                   : ubrk_preceding(characters, static_cast<int32_t>(offset));
        result = at == UBRK_DONE ? (forward ? length : 0) : at;
    } else if (forward) {
        result = offset + (splitsSurrogatePair(text, offset + 1) ? 2 : 1);
    } else {
        result = offset - (splitsSurrogatePair(text, offset - 1) ? 2 : 1);
    }
    ubrk_close(characters);
    utext_close(utext);
    return result;
}

bool endsParagraph(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == 0x2029;
}

}  // namespace

std::int64_t previousCharacterBoundary(const std::u16string& text, std::int64_t offset) {
    return characterBoundary(text, offset, false);
}

std::int64_t nextCharacterBoundary(const std::u16string& text, std::int64_t offset) {
    return characterBoundary(text, offset, true);
}

std::optional<Range> backspaceRange(const std::u16string& text, Range selection) {
    if (selection.len != 0) {
        return selection;
    }
    if (selection.loc == 0) {
        return std::nullopt;
    }
    const std::int64_t start = previousCharacterBoundary(text, selection.loc);
    return Range{start, selection.loc - start};
}

std::optional<Range> deleteForwardRange(const std::u16string& text, Range selection) {
    if (selection.len != 0) {
        return selection;
    }
    if (selection.loc >= static_cast<std::int64_t>(text.size())) {
        return std::nullopt;
    }
    return Range{selection.loc, nextCharacterBoundary(text, selection.loc) - selection.loc};
}

bool paragraphIsRightToLeft(const std::u16string& text, std::int64_t offset) {
    auto start =
        static_cast<std::size_t>(std::clamp<std::int64_t>(offset, 0, static_cast<std::int64_t>(text.size())));
    while (start > 0 && !endsParagraph(text[start - 1])) {
        --start;
    }
    for (std::size_t i = start; i < text.size() && !endsParagraph(text[i]);) {
        UChar32 c = 0;
        U16_NEXT(text.data(), i, text.size(), c);
        if (const auto rightToLeft = text::strongDirectionIsRightToLeft(static_cast<char32_t>(c))) {
            return *rightToLeft;
        }
    }
    return false;
}

bool splitsSurrogatePair(const std::u16string& text, std::int64_t offset) {
    if (offset <= 0 || offset >= static_cast<std::int64_t>(text.size())) {
        return false;
    }
    const char16_t before = text[static_cast<std::size_t>(offset - 1)];
    const char16_t after = text[static_cast<std::size_t>(offset)];
    return before >= 0xD800 && before <= 0xDBFF && after >= 0xDC00 && after <= 0xDFFF;
}

}  // namespace pf::textunits
