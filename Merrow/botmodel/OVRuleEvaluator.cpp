/*
 * Decides a rule by handing its conditions to evaluateCondition, which finds the context value and
 * the value to compare it with, then passes both as pointers to the evaluator for that family of
 * operators. A null pointer stands for an absent value, which is distinct from JSON null. The
 * membership, equality and regex evaluators first turn away input they cannot judge, then work out
 * the positive answer and invert it for the negated operator; unsuitable input therefore fails
 * both forms, in and notIn alike. The pointers refer into the bot context and a local operand, so
 * both must stay unchanged during the call.
 */
#include "Merrow/botmodel/OVRuleEvaluator.hpp"

#include <algorithm>
#include <compare>

#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/botmodel/OVWMRule.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/values/Regex.hpp"

namespace {

using OptionalValue = const pf::Value*;

// The "value" member of an entry object; nullptr when `entry` is absent, not an object or has
// no such member. A member holding JSON null is present.
OptionalValue valueMember(const pf::Value* entry) {
    return entry != nullptr ? entry->find("value") : nullptr;
}

// An absent key and an entry without a "value" member give the same nullptr, so an entry that
// holds only a "formattedValue" satisfies doesNotExist.
OptionalValue contextValue(const pf::Object& botContext, const std::string& key) {
    auto it = botContext.find(key);
    return it != botContext.end() ? valueMember(&it->second) : nullptr;
}

// Element equality: same kind and same value (numbers by value, 18 equals 18.0; strings by
// their exact characters; containers member by member).
bool same(const pf::Value& a, const pf::Value& b) {
    return a == b;
}

bool isIn(const pf::Value& element, const pf::Array& array) {
    return std::any_of(array.begin(), array.end(),
                       [&](const pf::Value& item) { return same(item, element); });
}

// True for an empty `elements`, as all_of is, so an empty array counts as included in any array.
// Repeats are not counted: [1, 1] is all in [1, 2].
bool allIn(const pf::Array& elements, const pf::Array& array) {
    return std::all_of(elements.begin(), elements.end(),
                       [&](const pf::Value& element) { return isIn(element, array); });
}

// Integers are widened from their integer form so that large ones keep their digits where long
// double has a 64-bit significand, as on x86 Linux: 9007199254740993 then orders above
// 9007199254740992. Where long double is no wider than double, both round to the same number and
// compare as equal.
long double numberValue(const pf::Value& number) {
    if (const std::uint64_t* large = number.unsignedPtr()) {
        return static_cast<long double>(*large);
    }
    if (number.isIntegerNumber()) {
        return static_cast<long double>(*number.asIntegral());
    }
    return static_cast<long double>(*number.asNumber());
}

// The order of two values of the same orderable kind; unordered for every other pair.
std::partial_ordering order(const pf::Value& a, const pf::Value& b) {
    if (a.isNumber() && b.isNumber()) {
        return numberValue(a) <=> numberValue(b);
    }
    if (a.isString() && b.isString()) {
        // std::string compares its bytes as unsigned, which for UTF-8 is code point order.
        return a.stringPtr()->compare(*b.stringPtr()) <=> 0;
    }
    if (a.isBool() && b.isBool()) {
        return *a.asBool() <=> *b.asBool();
    }
    // Mixed kinds end here, such as the number 18 against the text "18". Relational tests on an
    // unordered result are false, so none of the four order operators holds, not even the two that
    // include equality.
    return std::partial_ordering::unordered;
}

const char* kindName(OptionalValue value) {
    return value != nullptr ? pf::Value::kindName(value->kind()) : "none";
}

}  // namespace

std::optional<std::string> OVRuleEvaluator::processRule(const OVWMRule& rule, const pf::Object& botContext) {
    ov::logDebug("processRule(_:botContext:)", __FILE__, __LINE__);
    bool holds = true;
    for (const OVWMCondition& condition : rule.conditions) {
        // Every condition is judged, also after one has failed.
        holds = evaluateCondition(condition, botContext) && holds;
    }
    return holds ? rule.nextNodeId : std::nullopt;
}

bool OVRuleEvaluator::evaluateCondition(const OVWMCondition& condition, const pf::Object& botContext) {
    ov::logDebug("evaluateCondition(condition:botContext:)", __FILE__, __LINE__);
    if (!condition.attribute || !condition.operator_) {
        return false;
    }
    // Keeps the operand alive for the whole call: `operand` points into this local, and so does
    // `provided` when no attribute is compared.
    const std::optional<pf::Value> operandValue = condition.operand();
    const OptionalValue operand = operandValue ? &*operandValue : nullptr;
    const std::optional<Operator> op = ov::fromRawValue<Operator>(*condition.operator_);
    if (!op) {
        return false;
    }
    // Checked before `comparedAttribute` is looked at: a compared attribute does not stand in
    // for a missing operand.
    if (!ov::isExistenceOperator(*op) && operand == nullptr) {
        return false;
    }
    const OptionalValue tested = contextValue(botContext, *condition.attribute);
    // A compared attribute replaces the operand, even when its lookup finds nothing. With operand
    // 18 and a compared attribute whose entry is {"value": 21}, the test runs against 21; if that
    // entry is missing, `provided` is null and the condition fails instead of falling back to 18.
    const OptionalValue provided =
        condition.comparedAttribute ? contextValue(botContext, *condition.comparedAttribute) : operand;

    ov::logVerbose(std::string("    Will evaluate condition:") +
                   "\n        \u2022 Context key: " + pf::excerpt(*condition.attribute) +
                   "\n        \u2022 Context object: " + kindName(tested) + "\n        \u2022 Operator: " +
                   std::string(ov::rawValue(*op)) + "\n        \u2022 Value: " + kindName(provided));

    // There is no default label, so a compiler that warns about unhandled enumerators points at an
    // operator added without a case here. The return after the switch covers a value outside the
    // enumerators.
    switch (*op) {
        case Operator::in:
        case Operator::notIn:
            return evaluateContextObjectIncludedOrNotIntoProvidedValue(tested, *op, provided);
        case Operator::contains:
        case Operator::doesNotContain:
            return evaluateContextObjectContainingOrNotProvidedValue(tested, *op, provided);
        case Operator::containsOneOf:
        case Operator::doesNotContainOneOf:
            return evaluateContextObjectContainingOrNotOneOfProvidedValues(tested, *op, provided);
        case Operator::equal:
        case Operator::notEqual:
            return evaluateContextObjectEqualToProvidedValue(tested, *op, provided);
        case Operator::exists:
        case Operator::doesNotExist:
            return evaluateContextObjectExists(tested, *op);
        case Operator::matchesRegex:
        case Operator::doesNotMatchRegex:
            return evaluateContextObjectMatchesRegex(tested, *op, provided);
        case Operator::greaterThan:
        case Operator::greaterThanOrEqualTo:
        case Operator::lessThan:
        case Operator::lessThanOrEqualTo:
            return evaluateComparisonBetweenContextObjectAndProvidedValue(tested, *op, provided);
    }
    return false;
}

bool OVRuleEvaluator::evaluateContextObjectIncludedOrNotIntoProvidedValue(OptionalValue contextObject,
                                                                          Operator op, OptionalValue value) {
    ov::logDebug("evaluateContextObjectIncludedOrNotIntoProvidedValue(contextObject:operator:value:)",
                 __FILE__, __LINE__);
    // The operator is checked again in this method because evaluateCondition is not its sole
    // caller: the equality test also uses it, with Operator::in, to compare two arrays.
    if (op != Operator::in && op != Operator::notIn) {
        return false;
    }
    if (contextObject == nullptr || value == nullptr || !value->isArray()) {
        return false;
    }
    const pf::Array& provided = *value->asArray();
    // A context array is included only when all its elements are. With [1, 2] in the context and
    // [2, 3] provided, 1 is missing, so in fails and notIn holds, although 2 is shared.
    const bool included = contextObject->isArray() ? allIn(*contextObject->asArray(), provided)
                                                   : isIn(*contextObject, provided);
    return op == Operator::in ? included : !included;
}

bool OVRuleEvaluator::evaluateContextObjectContainingOrNotProvidedValue(OptionalValue contextObject,
                                                                        Operator op, OptionalValue value) {
    ov::logDebug("evaluateContextObjectContainingOrNotProvidedValue(contextObject:operator:value:)", __FILE__,
                 __LINE__);
    if (op != Operator::contains && op != Operator::doesNotContain) {
        return false;
    }
    if (contextObject == nullptr || !contextObject->isArray() || value == nullptr) {
        return false;
    }
    const pf::Array& context = *contextObject->asArray();
    // The inclusion test with the sides swapped: the context has to be the array, and an array
    // operand needs all its elements in it. For context [1, 2] and operand [2, 3], contains fails
    // and doesNotContain holds; an empty operand array makes contains hold.
    const bool contained = value->isArray() ? allIn(*value->asArray(), context) : isIn(*value, context);
    return op == Operator::contains ? contained : !contained;
}

bool OVRuleEvaluator::evaluateContextObjectContainingOrNotOneOfProvidedValues(OptionalValue contextObject,
                                                                              Operator op,
                                                                              OptionalValue value) {
    ov::logDebug("evaluateContextObjectContainingOrNotOneOfProvidedValues(contextObject:operator:value:)",
                 __FILE__, __LINE__);
    if (op != Operator::containsOneOf && op != Operator::doesNotContainOneOf) {
        return false;
    }
    if (contextObject == nullptr || !contextObject->isArray() || value == nullptr || !value->isArray()) {
        return false;
    }
    const pf::Array& context = *contextObject->asArray();
    const pf::Array& provided = *value->asArray();
    // One shared element is enough: context [1, 2] and operand [2, 3] satisfy containsOneOf
    // through 2, where contains would fail. An empty operand array shares nothing, so
    // doesNotContainOneOf holds for it.
    const bool containsOne = std::any_of(provided.begin(), provided.end(),
                                         [&](const pf::Value& element) { return isIn(element, context); });
    return op == Operator::containsOneOf ? containsOne : !containsOne;
}

bool OVRuleEvaluator::evaluateContextObjectEqualToProvidedValue(OptionalValue contextObject, Operator op,
                                                                OptionalValue value) {
    ov::logDebug("evaluateContextObjectEqualToProvidedValue(contextObject:operator:value:)", __FILE__,
                 __LINE__);
    if (op != Operator::equal && op != Operator::notEqual) {
        return false;
    }
    if (contextObject == nullptr || value == nullptr) {
        return false;
    }
    bool equal;
    if (contextObject->isArray() && value->isArray()) {
        // As multisets up to multiplicity: same count, and each side's elements in the other.
        const pf::Array& context = *contextObject->asArray();
        const pf::Array& provided = *value->asArray();
        // Both directions are needed: [1, 1] is all in [1, 2], and only the swapped call finds
        // that 2 is missing from [1, 1]. How often an element occurs is not compared, so [1, 1, 2]
        // equals [1, 2, 2]. The size test comes first and spares both scans when the lengths
        // differ.
        equal = context.size() == provided.size() &&
                evaluateContextObjectIncludedOrNotIntoProvidedValue(contextObject, Operator::in, value) &&
                evaluateContextObjectIncludedOrNotIntoProvidedValue(value, Operator::in, contextObject);
    } else if (contextObject->isArray()) {
        // An array equals a single value when it holds that value: context [1, 2] is equal to 2,
        // so notEqual 2 fails. An empty array equals no single value.
        equal = isIn(*value, *contextObject->asArray());
    } else if (value->isArray()) {
        equal = isIn(*contextObject, *value->asArray());
    } else {
        equal = same(*contextObject, *value);
    }
    return op == Operator::equal ? equal : !equal;
}

bool OVRuleEvaluator::evaluateComparisonBetweenContextObjectAndProvidedValue(OptionalValue contextObject,
                                                                             Operator op,
                                                                             OptionalValue value) {
    ov::logDebug("evaluateComparisonBetweenContextObjectAndProvidedValue(contextObject:operator:value:)",
                 __FILE__, __LINE__);
    if ((contextObject != nullptr && contextObject->isArray()) || (value != nullptr && value->isArray())) {
        return false;
    }
    if (contextObject == nullptr || value == nullptr) {
        return false;
    }
    const std::optional<std::string> symbol = operatorSymbolForOperator(op);
    if (!symbol) {
        return false;
    }
    // The context value is always the left operand.
    const std::partial_ordering ordering = order(*contextObject, *value);
    if (*symbol == ">") {
        return ordering > 0;
    }
    if (*symbol == ">=") {
        return ordering >= 0;
    }
    if (*symbol == "<") {
        return ordering < 0;
    }
    // Only "<=" can be left, since operatorSymbolForOperator gives four symbols and the other
    // three have returned. A fifth symbol would need its own test above, or it would be judged as
    // "<=".
    return ordering <= 0;
}

// The one evaluator in which an absent context value can make a condition hold. An operand or
// compared attribute has no influence on the result, and a value of JSON null exists.
bool OVRuleEvaluator::evaluateContextObjectExists(OptionalValue contextObject, Operator op) {
    ov::logDebug("evaluateContextObjectExists(contextObject:operator:)", __FILE__, __LINE__);
    if (op == Operator::exists) {
        return contextObject != nullptr;
    }
    if (op == Operator::doesNotExist) {
        return contextObject == nullptr;
    }
    return false;
}

// Syntax and limits are set in this one place, so a caller that checks a pattern through this
// method gets the same kind of regex as the search below uses.
pf::Regex OVRuleEvaluator::conditionPattern(std::string_view pattern) {
    return pf::Regex(pattern, pf::Regex::Limits::forDocuments());
}

bool OVRuleEvaluator::evaluateContextObjectMatchesRegex(OptionalValue contextObject, Operator op,
                                                        OptionalValue value) {
    ov::logDebug("evaluateContextObjectMatchesRegex(contextObject:operator:value:)", __FILE__, __LINE__);
    if (op != Operator::matchesRegex && op != Operator::doesNotMatchRegex) {
        return false;
    }
    if (contextObject == nullptr || !contextObject->isString() || value == nullptr || !value->isString()) {
        return false;
    }
    // The pattern comes from the bot document and the text from the user: the search runs
    // under the regex step and memory limits. An invalid pattern finds no match.
    const pf::Regex pattern = conditionPattern(*value->stringPtr());
    // The match may lie anywhere in the text: the pattern cat is found in "concatenate". A pattern
    // meant for the whole text needs its own anchors.
    const pf::Regex::Outcome outcome = pattern.findFirst(*contextObject->stringPtr()).outcome;
    if (outcome == pf::Regex::Outcome::CannotEvaluate) {
        // The search ran out of its limits: neither operator holds.
        return false;
    }
    const bool found = outcome == pf::Regex::Outcome::Match;
    return op == Operator::matchesRegex ? found : !found;
}

std::optional<std::string> OVRuleEvaluator::operatorSymbolForOperator(Operator op) {
    switch (op) {
        case Operator::greaterThan:
            return ">";
        case Operator::greaterThanOrEqualTo:
            return ">=";
        case Operator::lessThan:
            return "<";
        case Operator::lessThanOrEqualTo:
            return "<=";
        // Leaving the other operators without a symbol is what makes the comparison evaluator
        // refuse them.
        default:
            return std::nullopt;
    }
}
