// Judges the conditions of a bot rule against a conversation's bot context.
//
// A rule holds when every one of its conditions holds (a rule without conditions always
// holds); it then gives its next node id. A condition that cannot be evaluated (no attribute
// or operator, an operator text that names no `Operator`, a missing operand, values of kinds
// the operator does not take, a pattern that cannot be run) simply does not hold; nothing is
// ever reported as an error.
//
// The bot context maps context keys to entry objects; only an entry's "value" member is read.
// Values are compared by kind: a string is never equal to a number, a boolean never to a
// number; order is defined between two numbers, two strings (by code point) and two booleans
// (false before true) only. The verbose log names the attribute, the operator and the JSON
// kinds of the two values, never the values themselves (they may hold what the user typed).
//
// Stateless class operations; never instantiated. Runs on the caller's thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Merrow/botmodel/Operator.hpp"
#include "platform/runtime/Value.hpp"
#include "platform/values/Regex.hpp"

class OVWMRule;
class OVWMCondition;

class OVRuleEvaluator {
public:
    OVRuleEvaluator() = delete;

    // The rule's next node id when all its conditions hold; none otherwise (and none for a
    // rule that holds but names no next node). Every condition is judged, in order.
    static std::optional<std::string> processRule(const OVWMRule& rule, const pf::Object& botContext);

    // The pattern `pattern` of a "matchesRegex" or "doesNotMatchRegex" condition as the
    // evaluator searches with it: ICU's syntax, under the limits for patterns from documents. A
    // pattern that is not valid (pf::Regex::isValid()) matches nothing.
    static pf::Regex conditionPattern(std::string_view pattern);

private:
    using OptionalValue = const pf::Value*;

    static bool evaluateCondition(const OVWMCondition& condition, const pf::Object& botContext);
    static bool evaluateContextObjectIncludedOrNotIntoProvidedValue(OptionalValue contextObject, Operator op,
                                                                    OptionalValue value);
    static bool evaluateContextObjectContainingOrNotProvidedValue(OptionalValue contextObject, Operator op,
                                                                  OptionalValue value);
    static bool evaluateContextObjectContainingOrNotOneOfProvidedValues(OptionalValue contextObject,
                                                                        Operator op, OptionalValue value);
    static bool evaluateContextObjectEqualToProvidedValue(OptionalValue contextObject, Operator op,
                                                          OptionalValue value);
    static bool evaluateComparisonBetweenContextObjectAndProvidedValue(OptionalValue contextObject,
                                                                       Operator op, OptionalValue value);
    static bool evaluateContextObjectExists(OptionalValue contextObject, Operator op);
    static bool evaluateContextObjectMatchesRegex(OptionalValue contextObject, Operator op,
                                                  OptionalValue value);
    static std::optional<std::string> operatorSymbolForOperator(Operator op);
};
