/*
 * Trims a typed amount by cutting it at the separator and joining back only the pieces that may
 * stay.
 */
#include "NKExtensions/widgets/AmountTypingFilter.hpp"

#include <vector>

#include "platform/values/Text.hpp"

namespace nk {

namespace {

// The separator must not be empty, or the search would never advance. Empty pieces are kept: "1."
// gives "1" and "".
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        auto at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

}  // namespace

std::optional<std::string> filterTypedAmount(std::string_view text, std::string_view separator,
                                             int maximumFractionDigits) {
    if (separator.empty() || text.find(separator) == std::string_view::npos) {
        return std::nullopt;
    }
    if (maximumFractionDigits <= 0) {
        std::string joined;
        for (const auto& piece : split(text, separator)) {
            joined += piece;
        }
        return joined;
    }
    std::string t1(text);
    // Splitting yields at least one piece, so the subtraction cannot wrap. "1.2.3" has two
    // separators and becomes "1.23".
    if (split(text, separator).size() - 1 > 1) {
        t1.erase(t1.rfind(separator), separator.size());
    }
    auto pieces = split(t1, separator);
    if (pieces.size() > 1) {
        const auto& first = pieces.front();
        const auto& last = pieces.back();
        // With a limit of 2, "12.345" has one digit too many and becomes "12.34".
        if (pf::text::graphemeCount(last) - maximumFractionDigits > 0) {
            return first + std::string(separator) +
                   pf::text::graphemeSubstring(last, 0, maximumFractionDigits);
        }
    }
    // An amount already within the limit is still returned as a value, not as nullopt.
    return t1;
}

}  // namespace nk
