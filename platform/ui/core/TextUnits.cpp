#include "platform/ui/core/TextUnits.hpp"

#include <algorithm>
#include <iterator>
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

// A character break iterator over `text` (read in place), closed with it.
class CharacterIterator {
public:
    explicit CharacterIterator(const std::u16string& text) {
        m_text = utext_openUChars(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &m_status);
        m_characters = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &m_status);
        if (U_SUCCESS(m_status)) {
            ubrk_setUText(m_characters, m_text, &m_status);
        }
    }
    ~CharacterIterator() {
        ubrk_close(m_characters);
        utext_close(m_text);
    }
    CharacterIterator(const CharacterIterator&) = delete;
    CharacterIterator& operator=(const CharacterIterator&) = delete;

    bool ready() const { return U_SUCCESS(m_status); }
    // The boundary after `offset`, then the one after the last boundary given; UBRK_DONE past
    // the end.
    std::int32_t following(std::int64_t offset) {
        return ubrk_following(m_characters, static_cast<int32_t>(offset));
    }
    std::int32_t next() { return ubrk_next(m_characters); }
    // The boundary before `offset`; UBRK_DONE before the start.
    std::int32_t preceding(std::int64_t offset) {
        return ubrk_preceding(m_characters, static_cast<int32_t>(offset));
    }

private:
    UErrorCode m_status = U_ZERO_ERROR;
    UText* m_text = nullptr;
    UBreakIterator* m_characters = nullptr;
};

// The character boundary before (`forward` false) or after `offset`; the break iterator reads
// the text in place, around the offset only. Falls back to code points if ICU fails.
std::int64_t characterBoundary(const std::u16string& text, std::int64_t offset, bool forward) {
    const auto length = static_cast<std::int64_t>(text.size());
    if (forward ? offset >= length : offset <= 0) {
        return forward ? length : 0;
    }
    CharacterIterator characters(text);
    if (characters.ready()) {
        const int32_t at = forward ? characters.following(offset) : characters.preceding(offset);
        return at == UBRK_DONE ? (forward ? length : 0) : at;
    }
    if (forward) {
        return offset + (splitsSurrogatePair(text, offset + 1) ? 2 : 1);
    }
    return offset - (splitsSurrogatePair(text, offset - 1) ? 2 : 1);
}

// The code point starts of `text`: the character starts where ICU fails.
std::vector<std::int64_t> codePointStarts(const std::u16string& text) {
    std::vector<std::int64_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(static_cast<std::int64_t>(i));
        U16_FWD_1(text.data(), i, text.size());
    }
    return starts;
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

std::vector<std::int64_t> characterStarts(const std::u16string& text) {
    CharacterIterator characters(text);
    if (!characters.ready()) {
        return codePointStarts(text);
    }
    std::vector<std::int64_t> starts;
    const auto length = static_cast<std::int64_t>(text.size());
    for (std::int64_t at = 0; at < length;) {
        starts.push_back(at);
        const std::int32_t next = starts.size() == 1 ? characters.following(0) : characters.next();
        at = next == UBRK_DONE ? length : next;
    }
    return starts;
}

void updateCharacterStarts(std::vector<std::int64_t>& starts, const std::u16string& text, Range range,
                           std::int64_t insertedLength) {
    const auto length = static_cast<std::int64_t>(text.size());
    const std::int64_t shift = insertedLength - range.len;
    const std::int64_t changeEnd = range.loc + insertedLength;
    // Whether a boundary falls between two units depends only on the text before it and on the
    // code point after it. So a start two characters before the change (whose code point ends
    // before the change) stays a start; and from a start past the change that is a start in the
    // old text too, the two texts break alike, as they read alike from there on.
    const auto changed = std::lower_bound(starts.begin(), starts.end(), range.loc);
    const auto kept = changed - std::min<std::ptrdiff_t>(2, changed - starts.begin());
    const std::int64_t from = kept == starts.end() ? 0 : *kept;
    auto after = std::lower_bound(changed, starts.end(), range.end());
    CharacterIterator characters(text);
    if (!characters.ready()) {
        starts = codePointStarts(text);
        return;
    }
    std::vector<std::int64_t> fresh;
    std::int64_t at = from;
    bool first = true;
    while (at < length) {
        fresh.push_back(at);
        const std::int32_t next = first ? characters.following(at) : characters.next();
        first = false;
        at = next == UBRK_DONE ? length : next;
        if (at < changeEnd) {
            continue;
        }
        while (after != starts.end() && *after + shift < at) {
            ++after;
        }
        if (after != starts.end() && *after + shift == at) {
            break;
        }
    }
    // The starts before `kept` stay, those from `after` on move by the change, and the fresh
    // ones take the place of those between.
    const auto keptAt = std::distance(starts.begin(), kept);
    for (auto it = after; it != starts.end(); ++it) {
        *it += shift;
    }
    starts.erase(kept, after);
    starts.insert(starts.begin() + keptAt, fresh.begin(), fresh.end());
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
