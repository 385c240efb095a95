/*
 * Builds the text helpers as thin layers over the platform's grapheme, search, path and scanner
 * functions. Validators share one whole-text regex check, the random texts share one drawing loop,
 * and the bold helpers end in the same markup parser. Substrings work on graphemes, while
 * attributed ranges and random draws work on UTF-16 units, so positions from one group must not be
 * passed to the other.
 */
#include "NKExtensions/core/StringHelpers.hpp"

#include <unicode/unistr.h>

#include "NKExtensions/core/BBCode.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/RandomSource.hpp"
#include "platform/values/FormatSubstitution.hpp"
#include "platform/values/Regex.hpp"
#include "platform/values/Scanner.hpp"
#include "platform/values/Text.hpp"
#include "platform/values/TextNumbers.hpp"
#include "platform/values/TextPaths.hpp"
#include "platform/values/TextSearch.hpp"
#include "platform/values/Utf16.hpp"

namespace nk {

namespace text = pf::text;

std::int64_t length(std::string_view s) {
    return text::graphemeCount(s);
}

// Two passes are needed because a positional placeholder has its number between the percent sign
// and the "$s": "%s of %1$s" becomes "%@ of %1$s" and then "%@ of %1$@". An empty key never
// reaches the bundle.
std::string localized(std::string_view key) {
    std::string value = key.empty() ? std::string() : pf::Bundle::main()->localizedString(key);
    value = text::replacingOccurrences(value, "%s", "%@");
    return text::replacingOccurrences(value, "$s", "$@");
}

float floatValue(std::string_view s) {
    return text::floatValue(s);
}

std::string firstCharacter(std::string_view s) {
    return text::graphemePrefix(s, 1);
}

// Only the first character is converted and the rest keeps its case, so "hELLO" gives "HELLO".
// Callers that want a capitalised word lower-case it first, as camelCasedString does.
std::string stringWithFirstLetterUppercased(std::string_view s) {
    return text::uppercased(text::graphemePrefix(s, 1)) + text::graphemeSuffixFrom(s, 1);
}

std::string stringWithFirstLetterLowercased(std::string_view s) {
    return text::lowercased(text::graphemePrefix(s, 1)) + text::graphemeSuffixFrom(s, 1);
}

// The scanner reads up to an underscore, then steps over it so that the next read starts on a new
// word. Each word is lower-cased whole before its first letter is raised: "WORLD" becomes "world",
// then "World". An empty result marks the first word, which stays in lower case. Reading ends as
// soon as the scanner yields no word.
std::string camelCasedString(std::string_view s) {
    pf::Scanner scanner(stringWithFirstLetterLowercased(s));
    std::string result;
    std::optional<std::string> word = scanner.scanUpTo("_");
    while (word) {
        const std::string lower = text::lowercased(*word);
        result += result.empty() ? lower : stringWithFirstLetterUppercased(lower);
        (void)scanner.scanString("_");
        word = scanner.scanUpTo("_");
    }
    return result;
}

bool nkContains(std::string_view s, std::string_view other) {
    return text::containsIgnoringCaseAndDiacritics(text::lowercased(s), text::lowercased(other));
}

bool containsCaseSensitive(std::string_view s, std::string_view other) {
    return text::contains(s, other);
}

// A negative offset becomes 0 here, which gives the whole text; in substringTo it gives an empty
// one.
std::string substringFrom(std::string_view s, std::int64_t offset) {
    return text::graphemeSuffixFrom(s, std::max<std::int64_t>(offset, 0));
}

std::string substringTo(std::string_view s, std::int64_t offset) {
    return text::graphemePrefix(s, std::max<std::int64_t>(offset, 0));
}

// The passes run one after another on the same text, so a later key also matches what an earlier
// one inserted: with a→b and b→c, "ab" becomes "bb" and then "cc". Line-feed tags go first and are
// no longer there for `tags` to match.
std::string stringWithTag(std::string_view s, const std::map<std::string, std::string>& tags,
                          std::string_view newLineTag) {
    std::string result = text::replacingOccurrences(s, newLineTag, "\n");
    for (const auto& [tag, replacement] : tags) {
        result = text::replacingOccurrences(result, tag, replacement);
    }
    return result;
}

namespace {

// The local part as atoms or a quoted string, "@", then domain labels or a bracketed literal.
// Every label's inner characters may be letters of any script, digits or hyphens.
constexpr const char* kEmailPattern =
    R"((?:[\p{L}0-9!#$%\&'*+/=?\^_`{|}~-]+(?:\.[\p{L}0-9!#$%\&'*+/=?\^_`{|}~-]+)*|")"
    R"((?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*")"
    R"()@(?:(?:[\p{L}0-9](?:[\p{L}0-9-]*[\p{L}0-9])?\.)+[\p{L}0-9](?:[\p{L}0-9-]*[\p{L}0-9])?|\[(?:(?:25[0-5])"
    R"(|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?|[\p{L}0-9-]*[\p{L}0-9]:(?:[\x01-)"
    R"(\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))";

// Only a definite match counts. Every other outcome, including a check that was given up, comes
// out as false. The pattern is built anew at each call.
bool matchesWhole(std::string_view pattern, std::string_view text) {
    return pf::Regex(pattern, pf::Regex::Limits::forDocuments()).matchesWhole(text) ==
           pf::Regex::Outcome::Match;
}

}  // namespace

bool isValidEmailAddress(std::string_view s) {
    return matchesWhole(kEmailPattern, s);
}

bool isValidPhoneNumber(std::string_view s) {
    return matchesWhole(R"(\+?[0-9]{10,})", s);
}

bool isValidFrenchPhoneNumber(std::string_view s) {
    return matchesWhole("^0[0-9]{9}", s);
}

bool isInternationalFrenchPhoneNumber(std::string_view s) {
    return matchesWhole(R"(\+{1}[0-9]{11})", s);
}

// "0612345678" loses its leading 0 and becomes "+33612345678". That is a plus and eleven digits,
// so passing the result in again returns it unchanged. Cutting by byte is right here because the
// matched text is all ASCII.
std::optional<std::string> internationalizedFrenchPhoneNumber(std::string_view s) {
    if (isInternationalFrenchPhoneNumber(s)) {
        return std::string(s);
    }
    if (isValidFrenchPhoneNumber(s)) {
        return "+33" + std::string(s.substr(1));
    }
    return std::nullopt;
}

// "#ff8000" becomes "FF8000" and gives 16744448. Only one "#" is dropped, so "##FF80" leaves five
// characters and gives 0. Since "000000" also gives 0, the result alone does not tell black from a
// rejected text.
std::uint32_t convertHexStringToUInt32(std::string_view s) {
    std::string trimmed = text::uppercased(text::trimmingWhitespaceAndNewlines(s));
    if (!trimmed.empty() && trimmed.front() == '#') {
        trimmed.erase(0, 1);
    }
    if (text::graphemeCount(trimmed) != 6) {
        return 0;
    }
    pf::Scanner scanner(trimmed);
    return scanner.scanHexInt32().value_or(0);
}

std::string lastPathComponent(std::string_view path) {
    return text::lastPathComponent(path);
}
std::string pathExtension(std::string_view path) {
    return text::pathExtension(path);
}
std::string stringByDeletingLastPathComponent(std::string_view path) {
    return text::deletingLastPathComponent(path);
}
std::string stringByDeletingPathExtension(std::string_view path) {
    return text::deletingPathExtension(path);
}
std::vector<std::string> pathComponents(std::string_view path) {
    return text::pathComponents(path);
}
std::string stringByAppendingPathComponent(std::string_view path, std::string_view component) {
    return text::appendingPathComponent(path, component);
}
std::optional<std::string> stringByAppendingPathExtension(std::string_view path, std::string_view ext) {
    return text::appendingPathExtension(path, ext);
}

// The match is searched in `s` itself, the same text the result was built from, so its range can
// be applied directly.
pf::AttributedString highlightedAttributedString(std::string_view s,
                                                 const pf::TextAttributes& defaultAttributes,
                                                 const std::optional<std::string>& searchText,
                                                 const pf::TextAttributes& highlightedAttributes) {
    pf::AttributedString result(s, defaultAttributes);
    if (searchText && !searchText->empty()) {
        const pf::Range match = text::rangeIgnoringCaseAndDiacritics(s, text::lowercased(*searchText));
        if (match.found()) {
            result.setAttributes(highlightedAttributes, match);
        }
    }
    return result;
}

pf::AttributedString attributedWithBold(std::string_view s, pf::CGFloat size) {
    pf::TextAttributes regular;
    regular.font = pf::UIFont::system(size);
    pf::TextAttributes bold;
    bold.font = pf::UIFont::boldSystem(size);
    return initWithString(s, BBCodeTag::Bold, regular, bold);
}

// The style is resolved to a point size at the time of the call, and the text keeps that size.
pf::AttributedString attributedWithBold(std::string_view s, pf::UIFont::TextStyle style) {
    return attributedWithBold(s, pf::UIFont::preferred(style).pointSize());
}

pf::AttributedString attributedWithBoldFormat(std::string_view format, std::string_view literal,
                                              pf::UIFont::TextStyle style) {
    // The markup is read with a private-use character in the placeholder, which then gives
    // way to the literal text; one UTF-16 unit long, it is found again by position.
    constexpr std::string_view kStandIn = "\uE000";
    const pf::AttributedString marked =
        attributedWithBold(pf::FormatSubstitution::format(format, {kStandIn}), style);
    const std::u16string& units = marked.utf16();
    const std::size_t at = units.find(u'\uE000');
    // A format without a placeholder returns its own text, and the literal is dropped.
    if (at == std::u16string::npos) {
        return marked;
    }
    const auto position = static_cast<std::int64_t>(at);
    pf::AttributedString result = marked.attributedSubstring({0, position});
    result.append(pf::AttributedString(literal, marked.attributes(position)));
    result.append(marked.attributedSubstring({position + 1, marked.length() - position - 1}));
    return result;
}

// Letters are picked by UTF-16 unit, so the alphabet should hold only characters of one unit, as
// those below do. Length 0 returns before the alphabet is looked at, so an empty one is accepted
// then. The upper limits match the 32-bit range of the draw and the 32-bit length that the ICU
// string takes.
std::string randomString(std::int64_t length, std::u16string_view letters) {
    pf::precondition(length >= 0, "randomString: negative length");
    if (length == 0) {
        return {};
    }
    pf::precondition(!letters.empty() && letters.size() <= UINT32_MAX, "randomString: empty alphabet");
    pf::precondition(length <= INT32_MAX, "randomString: length too large");
    // Fetched once, so that one text draws from a single source throughout.
    auto source = pf::RandomSource::current();
    std::u16string out;
    out.reserve(static_cast<std::size_t>(length));
    for (std::int64_t i = 0; i < length; ++i) {
        out.push_back(letters[source->uniform(static_cast<std::uint32_t>(letters.size()))]);
    }
    return pf::utf16::toUtf8(icu::UnicodeString(out.data(), static_cast<std::int32_t>(out.size())));
}

std::string randomHexStringWithLength(std::int64_t length) {
    return randomString(length, u"abcdef0123456789");
}

std::string randomAlphaNumericStringWithLength(std::int64_t length) {
    return randomString(length, u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

std::string randomDigitStringWithLength(std::int64_t length) {
    return randomString(length, u"0123456789");
}

std::string generateId(std::int64_t length) {
    return randomString(length, u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

}  // namespace nk
