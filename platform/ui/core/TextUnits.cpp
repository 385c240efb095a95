#include "platform/ui/core/TextUnits.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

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

std::int64_t previousCharacterBoundary(const std::u16string& text, std::int64_t offset) {
    if (offset <= 0) {
        return 0;
    }
    const icu::UnicodeString s(text.data(), static_cast<std::int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        return offset - (splitsSurrogatePair(text, offset - 1) ? 2 : 1);
    }
    it->setText(s);
    const std::int32_t previous = it->preceding(static_cast<std::int32_t>(offset));
    return previous == icu::BreakIterator::DONE ? 0 : previous;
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

bool splitsSurrogatePair(const std::u16string& text, std::int64_t offset) {
    if (offset <= 0 || offset >= static_cast<std::int64_t>(text.size())) {
        return false;
    }
    const char16_t before = text[static_cast<std::size_t>(offset - 1)];
    const char16_t after = text[static_cast<std::size_t>(offset)];
    return before >= 0xD800 && before <= 0xDBFF && after >= 0xDC00 && after <= 0xDFFF;
}

}  // namespace pf::textunits
