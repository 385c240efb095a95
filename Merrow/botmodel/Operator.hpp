// The test named by a rule condition's "operator" text.
//
// Sixteen cases in a fixed order; the raw value of each is its name. Six of them read the
// compared value as a list (`isArrayOperator`), two read no compared value at all
// (`isExistenceOperator`). Constant data; usable from any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Merrow/botmodel/RawValue.hpp"

enum class Operator {
    equal,
    notEqual,
    greaterThan,
    greaterThanOrEqualTo,
    lessThan,
    lessThanOrEqualTo,
    exists,
    doesNotExist,
    matchesRegex,
    doesNotMatchRegex,
    in,
    notIn,
    contains,
    doesNotContain,
    containsOneOf,
    doesNotContainOneOf,
};

namespace ov {

inline constexpr std::array<std::string_view, 16> kOperatorRawValues = {
    "equal",    "notEqual",       "greaterThan",   "greaterThanOrEqualTo", "lessThan", "lessThanOrEqualTo",
    "exists",   "doesNotExist",   "matchesRegex",  "doesNotMatchRegex",    "in",       "notIn",
    "contains", "doesNotContain", "containsOneOf", "doesNotContainOneOf",
};

inline std::string_view rawValue(Operator op) {
    return kOperatorRawValues[static_cast<std::size_t>(op)];
}

template <>
inline std::optional<Operator> fromRawValue<Operator>(std::string_view text) {
    return detail::findRawValue<Operator>(kOperatorRawValues, text);
}

// True for in, notIn, contains, doesNotContain, containsOneOf and doesNotContainOneOf.
inline bool isArrayOperator(Operator op) {
    return op >= Operator::in;
}

// True for exists and doesNotExist.
inline bool isExistenceOperator(Operator op) {
    return op == Operator::exists || op == Operator::doesNotExist;
}

}  // namespace ov
