/*
 * Finds a needle regardless of case and accents and reports where the match lies in the original
 * text. Both texts are converted to UTF-16 and pass through the same fold. Folding can drop or
 * multiply units, so the searched text's fold also records the source span behind each folded
 * unit, and the match is translated back through those spans. The containment test is the same
 * search with the position ignored.
 */
#include "platform/values/TextSearch.hpp"

#include <cstdint>
#include <vector>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "platform/runtime/Error.hpp"
#include "platform/values/Utf16.hpp"

namespace pf::text {

namespace {

// ICU owns this shared instance, so callers must not delete it.
const icu::Normalizer2& nfd() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !normalizer) {
        fatal("ICU NFD normaliser unavailable");
    }
    return *normalizer;
}

// The folded units of one code point; empty for a lone nonspacing mark.
icu::UnicodeString foldCodePoint(const icu::Normalizer2& decomposer, UChar32 c) {
    // ASCII has no decompositions or marks, so it is lower-cased directly without asking ICU.
    if (c < 0x80) {
        return icu::UnicodeString(static_cast<UChar32>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
    }
    icu::UnicodeString decomposed;
    if (!decomposer.getDecomposition(c, decomposed)) {
        decomposed = icu::UnicodeString(c);
    }
    icu::UnicodeString kept;
    // Marks can be dropped only after decomposing: "É" becomes "E" + U+0301, then "E", and "e"
    // after lower-casing.
    for (std::int32_t i = 0; i < decomposed.length();) {
        UChar32 d = decomposed.char32At(i);
        if (u_charType(d) != U_NON_SPACING_MARK) {
            kept.append(d);
        }
        i += U16_LENGTH(d);
    }
    kept.toLower(icu::Locale::getRoot());
    return kept;
}

// A folded text with, for each of its units, the UTF-16 span of the original code point.
struct Folded {
    icu::UnicodeString text;
    // Both vectors run parallel to the units of text, and stay empty when fold() is called without
    // origins.
    std::vector<std::int32_t> originStart;
    std::vector<std::int32_t> originEnd;
};

Folded fold(const icu::UnicodeString& source, bool withOrigins) {
    const icu::Normalizer2& decomposer = nfd();
    Folded folded;
    for (std::int32_t i = 0; i < source.length();) {
        UChar32 c = source.char32At(i);
        std::int32_t end = i + U16_LENGTH(c);
        icu::UnicodeString piece = foldCodePoint(decomposer, c);
        folded.text.append(piece);
        if (withOrigins) {
            // Each unit of the piece gets the same span: a Hangul syllable that decomposes into
            // three letters adds three equal entries, so a match on one letter covers the whole
            // syllable. A dropped mark adds none.
            folded.originStart.insert(folded.originStart.end(), static_cast<std::size_t>(piece.length()), i);
            folded.originEnd.insert(folded.originEnd.end(), static_cast<std::size_t>(piece.length()), end);
        }
        i = end;
    }
    return folded;
}

}  // namespace

std::string foldedForSearch(std::string_view text) {
    return utf16::toUtf8(fold(utf16::fromUtf8(text), false).text);
}

bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view needle) {
    return rangeIgnoringCaseAndDiacritics(text, needle).found();
}

Range rangeIgnoringCaseAndDiacritics(std::string_view text, std::string_view needle) {
    icu::UnicodeString wanted = fold(utf16::fromUtf8(needle), false).text;
    // The lookup of the match's last unit below needs at least one folded unit.
    if (wanted.isEmpty()) {
        return Range::notFound();
    }
    icu::UnicodeString source = utf16::fromUtf8(text);
    Folded haystack = fold(source, true);
    std::int32_t at = haystack.text.indexOf(wanted);
    if (at < 0) {
        return Range::notFound();
    }
    std::int32_t start = haystack.originStart[static_cast<std::size_t>(at)];
    std::int32_t end = haystack.originEnd[static_cast<std::size_t>(at + wanted.length() - 1)];
    // Take in the marks that were folded away right after the match.
    const icu::Normalizer2& decomposer = nfd();
    // A mark folds to nothing and extends the range; the first code point that leaves something
    // ends it. In the example end moves to 8, giving the range at 3 with length 5.
    while (end < source.length()) {
        UChar32 c = source.char32At(end);
        if (!foldCodePoint(decomposer, c).isEmpty()) {
            break;
        }
        end += U16_LENGTH(c);
    }
    return Range{start, end - start};
}

}  // namespace pf::text
