/*
 * Runs single rules through OVRuleEvaluator::processRule and checks whether the rule's next node
 * comes back. A context maps keys to objects whose "value" member is compared, and a condition
 * carries its operand as JSON text of the same shape. The first tests go through operators,
 * incomplete conditions, compared attributes and rules with several conditions. The last ones
 * capture the log, to check what an evaluation writes and that the compared values stay out of it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/botmodel/OVRuleEvaluator.hpp"
#include "Merrow/botmodel/OVWMRule.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

// Compared as text with a std::string, not by pointer. It is not valid JSON, so it cannot be
// mistaken for a real value.
constexpr const char* kAbsent = "<absent>";

// The context {"x": {"value": <contextValue>}} (no entry when absent), the condition
// {"attribute": "x", "operator": op, "value": "{\"value\": <operand>}"} (no value when absent).
bool holds(const std::string& op, const std::string& contextValue, const std::string& operand) {
    pf::Object context;
    if (contextValue != kAbsent) {
        // The text is pasted in as JSON, so 18 becomes a number, while a string has to bring its
        // own quotes.
        context.emplace("x", pf::parseJson(R"({"value": )" + contextValue + "}").value());
    }
    OVWMCondition condition;
    condition.attribute = "x";
    condition.operator_ = op;
    // An absent operand leaves the condition's value unset, which differs from the operand null,
    // sent as {"value": null}.
    if (operand != kAbsent) {
        condition.value = R"({"value": )" + operand + "}";
    }
    OVWMRule rule;
    rule.conditions = {condition};
    rule.nextNodeId = "next";
    // With one condition and a next node set, a result is there exactly when the condition holds.
    return OVRuleEvaluator::processRule(rule, context).has_value();
}

// Context and operand are JSON texts or kAbsent: "18" is the number 18, R"("18")" the string.
struct OperatorCase {
    const char* op;
    const char* context;
    const char* operand;
    bool expected;
};

}  // namespace

// Equality keeps kinds apart: 18 equals 18.0, but not the string "18", and true does not equal 1.
// An array equals a single value that it contains, on either side. Two arrays need the same length
// and the same members in whatever order, without counting repeats: ["a", "a", "b"] equals ["a",
// "b", "b"], but ["a"] does not equal ["a", "a"]. Inside a nested array the order does count.
// Order operators compare strings as text, so "10" is less than "9", and do not hold across kinds.
TEST(RuleEvaluator, everyOperatorWithItsKindAndArrayRules) {
    // A negated operator is not simply the opposite of its partner. When the operands are of the
    // wrong kind both fail: "in" and "notIn" need an array as operand, "contains" and
    // "doesNotContain" an array in the context, and the regex pair strings on both sides. A
    // missing entry fails both "equal" and "notEqual" style operators too; only "doesNotExist"
    // holds for it. A pattern that does not compile, such as "(", counts as not matching, so
    // "doesNotMatchRegex" holds. An empty context array is "in" any array, since no member is
    // missing from it.
    const std::vector<OperatorCase> cases = {
        // equal / notEqual
        {"equal", R"("yes")", R"("yes")", true},
        {"equal", R"("yes")", R"("Yes")", false},
        {"equal", "18", "18.0", true},
        {"equal", R"("18")", "18", false},
        {"equal", "true", "1", false},
        {"equal", "true", "true", true},
        {"equal", "null", "null", true},
        {"equal", "null", "0", false},
        {"equal", R"({"a": [1, 2]})", R"({"a": [1, 2.0]})", true},
        {"equal", R"(["a", "b"])", R"("b")", true},
        {"equal", R"("b")", R"(["a", "b"])", true},
        {"equal", R"(["a", "b"])", R"(["b", "a"])", true},
        {"equal", R"(["a", "a", "b"])", R"(["a", "b", "b"])", true},
        {"equal", R"(["a"])", R"(["a", "a"])", false},
        {"equal", R"([["a", "b"]])", R"([["b", "a"]])", false},
        {"equal", "[]", "[]", true},
        {"notEqual", R"("yes")", R"("Yes")", true},
        {"notEqual", R"("18")", "18", true},
        {"notEqual", "18", "18", false},
        {"notEqual", R"(["a"])", R"(["a", "a"])", true},
        {"notEqual", kAbsent, R"("x")", false},
        // order operators
        {"greaterThan", "20", "18", true},
        {"greaterThan", "18", "20", false},
        {"greaterThan", "18.5", "18", true},
        {"greaterThanOrEqualTo", "18", "18.0", true},
        {"greaterThanOrEqualTo", "9223372036854775807", "9223372036854775806", true},
        {"lessThan", R"("10")", R"("9")", true},
        {"lessThan", R"("Z")", R"("a")", true},
        {"lessThan", R"("é")", R"("z")", false},
        {"lessThanOrEqualTo", "-1", "0", true},
        {"lessThanOrEqualTo", "false", "true", true},
        {"greaterThan", R"(["5"])", "1", false},
        {"lessThanOrEqualTo", "1", "[5]", false},
        {"greaterThan", R"("20")", "18", false},
        {"lessThan", R"("20")", "18", false},
        {"lessThanOrEqualTo", "null", "null", false},
        {"greaterThanOrEqualTo", "true", "0", false},
        {"greaterThan", R"({"a": 2})", R"({"a": 1})", false},
        {"greaterThan", kAbsent, "1", false},
        // existence
        {"exists", "null", kAbsent, true},
        {"exists", R"("")", kAbsent, true},
        {"exists", "false", kAbsent, true},
        {"exists", "0", kAbsent, true},
        {"exists", "[]", kAbsent, true},
        {"exists", kAbsent, kAbsent, false},
        {"doesNotExist", kAbsent, kAbsent, true},
        {"doesNotExist", "1", R"("ignored")", false},
        // patterns
        {"matchesRegex", R"("abc123")", R"("[0-9]+")", true},
        {"matchesRegex", R"("abc123")", R"("^[0-9]+$")", false},
        {"doesNotMatchRegex", R"("abc123")", R"("^[0-9]+$")", true},
        {"doesNotMatchRegex", R"("abc123")", R"("[0-9]+")", false},
        {"matchesRegex", R"("ABC")", R"("abc")", false},
        {"matchesRegex", "123", R"("[0-9]+")", false},
        {"doesNotMatchRegex", "123", R"("[0-9]+")", false},
        {"matchesRegex", R"("123")", "1", false},
        {"matchesRegex", R"("abc")", R"("(")", false},
        {"doesNotMatchRegex", R"("abc")", R"("(")", true},
        // in / notIn
        {"in", R"("b")", R"(["a", "b"])", true},
        {"in", R"("c")", R"(["a", "b"])", false},
        {"notIn", R"("c")", R"(["a", "b"])", true},
        {"in", R"("b")", R"("b")", false},
        {"notIn", R"("b")", R"("b")", false},
        {"in", "[]", R"(["a"])", true},
        {"notIn", "[]", R"(["a"])", false},
        {"in", R"(["a", "b"])", R"(["b", "a", "c"])", true},
        {"in", R"(["a", "d"])", R"(["b", "a", "c"])", false},
        {"in", "1", "[1.0, 2]", true},
        {"in", R"("1")", "[1, 2]", false},
        {"in", kAbsent, R"(["a"])", false},
        {"notIn", kAbsent, R"(["a"])", false},
        // contains / doesNotContain
        {"contains", R"(["a", "b"])", R"("a")", true},
        {"contains", R"(["a", "b"])", R"(["a", "b", "c"])", false},
        {"doesNotContain", R"(["a", "b"])", R"(["a", "b", "c"])", true},
        {"contains", R"(["a", "b"])", "[]", true},
        {"contains", R"("abc")", R"("b")", false},
        {"doesNotContain", R"("abc")", R"("b")", false},
        {"doesNotContain", R"(["a"])", R"("b")", true},
        {"contains", R"([1, "2"])", "2", false},
        // containsOneOf / doesNotContainOneOf
        {"containsOneOf", R"(["a", "b"])", R"(["c", "b"])", true},
        {"containsOneOf", R"(["a", "b"])", R"(["c"])", false},
        {"doesNotContainOneOf", R"(["a", "b"])", R"(["c"])", true},
        {"containsOneOf", R"(["a", "b"])", "[]", false},
        {"doesNotContainOneOf", R"(["a", "b"])", "[]", true},
        {"containsOneOf", "[]", R"(["a"])", false},
        {"containsOneOf", R"(["a"])", R"("a")", false},
        {"doesNotContainOneOf", R"(["a"])", R"("a")", false},
        {"doesNotContainOneOf", R"("a")", R"(["a"])", false},
    };
    // Collects the operators the table uses, for the completeness check after the loop.
    std::vector<std::string> covered;
    for (const OperatorCase& c : cases) {
        EXPECT_EQ(holds(c.op, c.context, c.operand), c.expected)
            << c.op << " context=" << c.context << " operand=" << c.operand;
        covered.emplace_back(c.op);
    }
    // An operator added to kOperatorRawValues without a row in the table fails here, so the table
    // has to grow with the list.
    for (std::string_view op : ov::kOperatorRawValues) {
        EXPECT_NE(std::find(covered.begin(), covered.end(), op), covered.end()) << op << " not covered";
    }
}

TEST(RuleEvaluator, conditionsWithoutTheirPartsDoNotHold) {
    pf::Object context;
    context.emplace("x", pf::parseJson(R"({"value": 1})").value());
    // An entry that is a bare number instead of an object with a "value" member.
    context.emplace("plain", pf::Value(1));
    // An object that has members, but no "value".
    context.emplace("novalue", pf::parseJson(R"({"formattedValue": "1"})").value());
    struct Case {
        const char* name;
        OVWMCondition condition;
        bool expected;
    };
    // The braces give attribute, operator, value text and compared attribute, in this order. A
    // condition with an unreadable part does not hold even when its operator is negated:
    // "notEqual" with the bare text 1 fails just as "equal" does. The existence operators do not
    // need the operand, so a broken one does no harm there. An entry without "value" counts as not
    // existing.
    const std::vector<Case> cases = {
        {"well formed", {"x", "equal", R"({"value": 1})", std::nullopt}, true},
        {"no attribute", {std::nullopt, "exists", std::nullopt, std::nullopt}, false},
        {"no operator", {"x", std::nullopt, R"({"value": 1})", std::nullopt}, false},
        {"operator differing in case", {"x", "Equal", R"({"value": 1})", std::nullopt}, false},
        {"unknown operator", {"x", "between", R"({"value": 1})", std::nullopt}, false},
        {"bare number as value text", {"x", "equal", "1", std::nullopt}, false},
        {"bare number, notEqual", {"x", "notEqual", "1", std::nullopt}, false},
        {"object without value member", {"x", "equal", R"({"v": 1})", std::nullopt}, false},
        {"value text that is not JSON", {"x", "equal", "{value: 1}", std::nullopt}, false},
        {"no value text", {"x", "equal", std::nullopt, std::nullopt}, false},
        {"exists without operand", {"x", "exists", std::nullopt, std::nullopt}, true},
        {"exists with a broken operand", {"x", "exists", "not json", std::nullopt}, true},
        {"entry that is not an object", {"plain", "exists", std::nullopt, std::nullopt}, false},
        {"entry without value", {"novalue", "doesNotExist", std::nullopt, std::nullopt}, true},
        {"missing key, notEqual", {"missing", "notEqual", R"({"value": 1})", std::nullopt}, false},
    };
    for (const Case& c : cases) {
        OVWMRule rule;
        rule.conditions = {c.condition};
        rule.nextNodeId = "next";
        EXPECT_EQ(OVRuleEvaluator::processRule(rule, context).has_value(), c.expected) << c.name;
    }
}

// The fourth part of a condition names a context key whose value takes the operand's place. The
// operand must still be there, though its value is not used.
TEST(RuleEvaluator, comparedAttributeReplacesTheOperandButNeedsOne) {
    pf::Object context;
    context.emplace("age", pf::parseJson(R"({"value": 20})").value());
    context.emplace("limit", pf::parseJson(R"({"value": 18})").value());
    struct Case {
        const char* name;
        OVWMCondition condition;
        bool expected;
    };
    // In the first case 20 is compared with the 18 of "limit" and holds; against its own operand,
    // 99, it would fail. Without an operand the same comparison fails although "limit" has a
    // value. A missing key does not fall back to the operand: 20 is not equal to 1, yet "notEqual"
    // fails.
    const std::vector<Case> cases = {
        {"with an operand", {"age", "greaterThan", R"({"value": 99})", "limit"}, true},
        {"without an operand", {"age", "greaterThan", std::nullopt, "limit"}, false},
        {"naming a missing key", {"age", "greaterThan", R"({"value": 1})", "missing"}, false},
        {"naming a missing key, notEqual", {"age", "notEqual", R"({"value": 1})", "missing"}, false},
        {"existence ignores it", {"age", "exists", std::nullopt, "missing"}, true},
    };
    for (const Case& c : cases) {
        OVWMRule rule;
        rule.conditions = {c.condition};
        rule.nextNodeId = "next";
        EXPECT_EQ(OVRuleEvaluator::processRule(rule, context).has_value(), c.expected) << c.name;
    }
}

TEST(RuleEvaluator, ruleGivesItsNextNodeOnlyWhenEveryConditionHolds) {
    OVWMRule rule;
    rule.nextNodeId = "n";
    EXPECT_EQ(OVRuleEvaluator::processRule(rule, {}), "n");  // no conditions
    // A rule whose conditions all hold but that has no next node gives nullopt, the same result as
    // a rule that does not hold.
    rule.nextNodeId.reset();
    EXPECT_EQ(OVRuleEvaluator::processRule(rule, {}), std::nullopt);

    pf::Object context;
    context.emplace("a", pf::parseJson(R"({"value": 1})").value());
    rule.nextNodeId = "n";
    // Only "a" is in the context, so the second condition fails and takes the whole rule with it.
    rule.conditions = {{"a", "exists", std::nullopt, std::nullopt},
                       {"b", "exists", std::nullopt, std::nullopt}};
    EXPECT_EQ(OVRuleEvaluator::processRule(rule, context), std::nullopt);
    // Removes the failing condition on "b"; the one left on "a" holds, so the next node comes
    // back.
    rule.conditions.pop_back();
    EXPECT_EQ(OVRuleEvaluator::processRule(rule, context), "n");
}

// Giving up on a match is neither a match nor a mismatch, so both operators fail. This differs
// from a pattern that does not compile, for which "doesNotMatchRegex" holds.
TEST(RuleEvaluator, patternThatCannotBeEvaluatedHoldsNeitherWay) {
    // Catastrophic backtracking on a long text exceeds the regex step limit.
    const std::string text = "\"" + std::string(40, 'a') + "!\"";
    const std::string pattern = R"("^(a+)+$")";
    EXPECT_FALSE(holds("matchesRegex", text, pattern));
    EXPECT_FALSE(holds("doesNotMatchRegex", text, pattern));
}

namespace {

class RuleEvaluatorLogTest : public pf::test::VirtualClockTest {
protected:
    // Members are constructed before this body runs, so the capture already exists when logging is
    // switched on.
    RuleEvaluatorLogTest() { ov::setLogsEnabled(true); }
    pf::test::LogCapture log;
};

}  // namespace

TEST_F(RuleEvaluatorLogTest, everyConditionIsJudgedAndNoValueIsLogged) {
    pf::Object context;
    context.emplace("pin", pf::parseJson(R"({"value": "secret-1234"})").value());
    OVWMRule rule;
    rule.nextNodeId = "n";
    // The first condition already fails, as "secret-1234" is not "other-5678", and so decides the
    // result. The other two would hold; they are there to show that evaluation goes on after a
    // failure.
    rule.conditions = {{"pin", "equal", R"({"value": "other-5678"})", std::nullopt},
                       {"pin", "exists", std::nullopt, std::nullopt},
                       {"pin", "matchesRegex", R"({"value": "^secret"})", std::nullopt}};
    EXPECT_EQ(OVRuleEvaluator::processRule(rule, context), std::nullopt);

    std::vector<std::string> verbose;
    // Entries of every level are searched for the values. "secret" covers both the context value
    // and the pattern, "5678" the operand of the first condition.
    for (const pf::LogEntry& entry : log.entries()) {
        EXPECT_EQ(entry.message.find("secret"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("5678"), std::string::npos) << entry.message;
        if (entry.level == pf::LogLevel::Verbose) {
            verbose.push_back(entry.message);
        }
    }
    // One verbose message per condition, the two after the failed one included. An assertion,
    // because the checks below index into the list.
    ASSERT_EQ(verbose.size(), 3u);
    // The message names the key and the operator, but gives only the kind of each value, here
    // "string".
    EXPECT_EQ(verbose[0],
              "    Will evaluate condition:\n        \u2022 Context key: pin\n        \u2022 Context object: "
              "string\n"
              "        \u2022 Operator: equal\n        \u2022 Value: string");
    // The "exists" condition has no operand, which the message shows as "none".
    EXPECT_NE(verbose[1].find("\u2022 Value: none"), std::string::npos);
}

// "Equal" differs from "equal" in case alone, which is enough to make it unknown.
TEST_F(RuleEvaluatorLogTest, unknownOperatorWritesNoVerboseMessage) {
    OVWMRule rule;
    rule.conditions = {{"x", "Equal", R"({"value": 1})", std::nullopt}};
    EXPECT_EQ(OVRuleEvaluator::processRule(rule, {}), std::nullopt);
    for (const pf::LogEntry& entry : log.entries()) {
        EXPECT_NE(entry.level, pf::LogLevel::Verbose);
    }
    // The problem is still logged, at a level other than verbose, with entries that name both the
    // rule's and the condition's function.
    EXPECT_TRUE(log.contains("\u2022 Function: processRule(_:botContext:)"));
    EXPECT_TRUE(log.contains("\u2022 Function: evaluateCondition(condition:botContext:)"));
}
