/*
 * Checks how a bot finds the node that follows another one. A node offers its rules in order of
 * priority, the first that holds and names a next node decides, and the default next node is used
 * when none does. The walk then goes on through nodes that have only rules until it reaches one
 * where it can stop. The tests choose which rules hold through the context, and read the debug log
 * to see which rules were tried, so they depend on logging being on and on the wording of the
 * trace lines.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/botmodel/tests/BotFixtures.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

using botmodel_test::document;

namespace {

// Rules test the context key named after them ("k-<rule id>") for existence, so the log tells
// which rules the evaluator was offered.
std::string rule(const std::string& id, int priority, const std::string& nextNodeId) {
    // For example, rule("r5", 5, "x") gives a rule with id r5 and priority 5 that holds when the
    // context has the key "k-r5", and then leads to node x.
    std::string text = R"({"id": ")" + id + R"(", "priority": )" + std::to_string(priority) +
                       R"(, "conditions": [{"attribute": "k-)" + id + R"(", "operator": "exists"}])";
    // An empty id leaves the member out altogether, which makes a rule that can hold but names no
    // node.
    if (!nextNodeId.empty()) {
        text += R"(, "nextNodeId": ")" + nextNodeId + "\"";
    }
    return text + "}";
}

class NextNodeTest : public pf::test::VirtualClockTest {
protected:
    // Without the switch the log stays empty, and the checks on offered rules and traces would
    // have nothing to read.
    NextNodeTest() { ov::setLogsEnabled(true); }

    // The context in which the rules with the given ids hold.
    static pf::Object contextAccepting(const std::vector<std::string>& ruleIds) {
        pf::Object context;
        for (const auto& id : ruleIds) {
            // The id "r5" becomes "k-r5": {"value": true}. The key must match the attribute
            // written by rule(), or the rule never holds.
            context.emplace("k-" + id, pf::Value(pf::Object{{"value", pf::Value(true)}}));
        }
        return context;
    }

    // The ids of the rules offered to the evaluator, in order.
    std::vector<std::string> offeredRules() const {
        std::vector<std::string> offered;
        const std::string marker = "\u2022 Context key: k-";
        for (const std::string& message : log.messages()) {
            auto at = message.find(marker);
            if (at != std::string::npos) {
                auto begin = at + marker.size();
                // The id runs from the marker to the end of its line, so "k-r5" gives "r5". When
                // no line break follows, the length is larger than what remains and substr stops
                // at the end of the message.
                offered.push_back(message.substr(begin, message.find('\n', begin) - begin));
            }
        }
        return offered;
    }

    std::size_t traces(std::string_view function) const {
        const auto messages = log.messages();
        return std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
            // The line break closes the name, so a function whose name merely starts with the
            // given text is not counted.
            return m.find("\u2022 Function: " + std::string(function) + "\n") != std::string::npos;
        });
    }

    // The next message node of `from`, checking that the completion runs exactly once.
    static const OVWMNode* next(const OVWMBot& bot, const std::string& from, const pf::Object& context) {
        const OVWMNode* node = bot.getNode(from);
        // This check is not fatal, as gtest's ASSERT macros need a function that returns void.
        // `from` must therefore name a node of the bot, because the pointer is used right after.
        EXPECT_NE(node, nullptr) << from;
        int calls = 0;
        const OVWMNode* result = nullptr;
        // The lambda writes to locals by reference and they are read straight after the call, so
        // the completion has to run before calculateNextMessageNode returns.
        node->calculateNextMessageNode(bot, context, [&](const OVWMNode* n) {
            ++calls;
            result = n;
        });
        EXPECT_EQ(calls, 1);
        return result;
    }

    static std::optional<std::string> idOf(const OVWMNode* node) {
        // The marker keeps "no node" apart from a node that has no id, which gives an empty
        // optional.
        return node != nullptr ? node->id : std::optional<std::string>("<nothing>");
    }

    pf::test::LogCapture log;
};

}  // namespace

TEST_F(NextNodeTest, nodeWithoutRulesGetsItsDefaultNextNode) {
    auto bot = botmodel_test::bot(document(R"("nodes": [
        {"id": "a", "sequence": 0, "messageId": "m", "defaultNextNodeId": "b"},
        {"id": "b", "sequence": 1, "messageId": "m", "ruleIds": [], "defaultNextNodeId": "c"},
        {"id": "c", "sequence": 2, "messageId": "m"},
        {"id": "d", "sequence": 3, "messageId": "m", "defaultNextNodeId": "missing"}])"));
    // The four nodes cover a missing rule list, an empty one, no default at all, and a default
    // that names no node.
    EXPECT_EQ(idOf(next(*bot, "a", {})), "b");
    EXPECT_EQ(idOf(next(*bot, "b", {})), "c");
    EXPECT_EQ(idOf(next(*bot, "c", {})), "<nothing>");
    EXPECT_EQ(idOf(next(*bot, "d", {})), "<nothing>");
    // Nodes without rules take the default directly and never enter the rule processing.
    EXPECT_EQ(traces("processToGetNextNodeId(botContext:)"), 0u);
}

TEST_F(NextNodeTest, ruleIdsNamingNoRuleFallBackToTheDefault) {
    auto bot = botmodel_test::bot(document(R"("nodes": [
        {"id": "a", "sequence": 0, "messageId": "m", "ruleIds": ["ghost"], "defaultNextNodeId": "b"},
        {"id": "b", "sequence": 1, "messageId": "m"}])"));
    EXPECT_EQ(idOf(next(*bot, "a", {})), "b");
    // Node a does list a rule id, so the rule processing starts once, but "ghost" finds no rule
    // and nothing is evaluated before the default is taken.
    EXPECT_EQ(traces("processToGetNextNodeId(botContext:)"), 1u);
    EXPECT_EQ(traces("processRule(_:botContext:)"), 0u);
}

TEST_F(NextNodeTest, rulesAreOfferedInAscendingPriorityUntilOneGivesANode) {
    // The node lists r5 first although it has the largest number, so the expected order can only
    // come from the priorities: -2, then the two at 0, then 5.
    auto bot = botmodel_test::bot(document(R"("nodes": [
        {"id": "a", "sequence": 0, "messageId": "m", "ruleIds": ["r5", "r-2", "r0a", "r0b"], "defaultNextNodeId": "d"},
        {"id": "x", "sequence": 1, "messageId": "m"},
        {"id": "y", "sequence": 2, "messageId": "m"},
        {"id": "d", "sequence": 3, "messageId": "m"}],
      "rules": [)" + rule("r5", 5, "x") + "," +
                                           rule("r-2", -2, "y") + "," + rule("r0a", 0, "x") + "," +
                                           rule("r0b", 0, "y") + "]"));
    struct Case {
        std::vector<std::string> accepted;
        std::string expected;
        std::vector<std::string> offered;
    };
    // With r-2 and r5 accepted, r-2 is tried first and gives y, so r5 is never offered. With only
    // r5 accepted, the three before it fail and it gives x. With none accepted, the four are tried
    // and the default d is used.
    const std::vector<Case> cases = {
        {{"r-2", "r5"}, "y", {"r-2"}},
        {{"r5"}, "x", {"r-2", "r0a", "r0b", "r5"}},
        // Equal priorities keep the order of the bot's "rules" array.
        {{"r0b", "r0a"}, "x", {"r-2", "r0a"}},
        {{}, "d", {"r-2", "r0a", "r0b", "r5"}},
    };
    for (const Case& c : cases) {
        // offeredRules reads the whole log, so entries from the case before would be counted
        // again.
        log.clear();
        EXPECT_EQ(idOf(next(*bot, "a", contextAccepting(c.accepted))), c.expected);
        EXPECT_EQ(offeredRules(), c.offered);
    }
}

TEST_F(NextNodeTest, ruleWithoutConditionsDecidesAtOnce) {
    auto bot = botmodel_test::bot(document(R"("nodes": [
        {"id": "a", "sequence": 0, "messageId": "m", "ruleIds": ["free", "later"]},
        {"id": "x", "sequence": 1, "messageId": "m"}],
      "rules": [{"id": "free", "priority": 1, "conditions": [], "nextNodeId": "x"},)" +
                                           rule("later", 2, "a") + "]"));
    // "later" is accepted too and would lead to a, so the result x shows that "free" decided
    // before it was reached.
    EXPECT_EQ(idOf(next(*bot, "a", contextAccepting({"later"}))), "x");
    // "free" has no condition and so logs no context key, and an empty list therefore also proves
    // that "later" was not tried.
    EXPECT_TRUE(offeredRules().empty());
}

TEST_F(NextNodeTest, acceptedRuleNamingNoNodeGivesNothingDespiteTheDefault) {
    auto bot = botmodel_test::bot(document(R"("nodes": [
        {"id": "a", "sequence": 0, "messageId": "m", "ruleIds": ["r"], "defaultNextNodeId": "b"},
        {"id": "b", "sequence": 1, "messageId": "m"}],
      "rules": [)" + rule("r", 0, "ghost") +
                                           "]"));
    // Once a rule has held and named a node, the choice is made: the unknown id "ghost" gives
    // nothing, and the default b is not used in its place.
    EXPECT_EQ(idOf(next(*bot, "a", contextAccepting({"r"}))), "<nothing>");
}

TEST_F(NextNodeTest, ruleThatHoldsWithoutANextNodeIsPassedOver) {
    auto bot = botmodel_test::bot(document(R"("nodes": [
        {"id": "a", "sequence": 0, "messageId": "m", "ruleIds": ["silent", "r"]},
        {"id": "b", "sequence": 1, "messageId": "m"}],
      "rules": [)" + rule("silent", 0, "") +
                                           "," + rule("r", 1, "b") + "]"));
    // "silent" holds but was written without a next node, so the search moves on to r. Compare the
    // test above, where a named but unknown node ends the search.
    EXPECT_EQ(idOf(next(*bot, "a", contextAccepting({"silent", "r"}))), "b");
    EXPECT_EQ(offeredRules(), (std::vector<std::string>{"silent", "r"}));
}

TEST_F(NextNodeTest, walkPassesThroughRuleOnlyNodes) {
    auto bot = botmodel_test::bot(document(R"("nodes": [
        {"id": "a", "sequence": 0, "messageId": "m", "ruleIds": ["toB"]},
        {"id": "b", "sequence": 1, "ruleIds": ["toC"]},
        {"id": "c", "sequence": 2, "messageId": "m"},
        {"id": "e", "sequence": 3, "ruleIds": ["toF"]},
        {"id": "f", "sequence": 4, "inputId": "i"},
        {"id": "g", "sequence": 5, "ruleIds": ["toH"]},
        {"id": "h", "sequence": 6}],
      "rules": [)" + rule("toB", 0, "b") + "," +
                                           rule("toC", 0, "c") + "," + rule("toF", 0, "f") + "," +
                                           rule("toH", 0, "h") + "]"));
    // From a, toB leads to b, which has neither message nor input; its own rule toC is then tried
    // in the same call and leads to c.
    EXPECT_EQ(idOf(next(*bot, "a", contextAccepting({"toB", "toC"}))), "c");
    // B's rules fail and B has no default next node.
    EXPECT_EQ(idOf(next(*bot, "a", contextAccepting({"toB"}))), "<nothing>");
    // A node with an input and no message, or with nothing at all, ends the walk.
    EXPECT_EQ(idOf(next(*bot, "e", contextAccepting({"toF"}))), "f");
    // Node h has no rules to go on with, so the walk returns it even though it has nothing to
    // show.
    EXPECT_EQ(idOf(next(*bot, "g", contextAccepting({"toH"}))), "h");
}

TEST_F(NextNodeTest, derivedPropertiesOfANode) {
    auto bot = botmodel_test::bot(document(R"("nodes": [
        {"id": "rules", "sequence": 0, "ruleIds": ["r"]},
        {"id": "emptyRules", "sequence": 0, "ruleIds": []},
        {"id": "message", "sequence": 0, "messageId": "m", "ruleIds": ["r"]},
        {"id": "input", "sequence": 0, "inputId": "i", "ruleIds": ["r"]},
        {"id": "bare", "sequence": 0}])"));
    struct Case {
        const char* id;
        bool hasRules;
        bool onlyRules;
    };
    // An empty rule list counts as having no rules. A node is rule-only when it has rules and
    // neither a message nor an input, which is what lets a walk pass through it.
    for (const Case& c : std::vector<Case>{{"rules", true, true},
                                           {"emptyRules", false, false},
                                           {"message", true, false},
                                           {"input", true, false},
                                           {"bare", false, false}}) {
        EXPECT_EQ(bot->getNode(c.id)->doesHaveRules(), c.hasRules) << c.id;
        EXPECT_EQ(bot->getNode(c.id)->isOnlyRules(), c.onlyRules) << c.id;
    }
}

TEST_F(NextNodeTest, cycleOfRuleOnlyNodesEndsWithNothingAndAWarning) {
    auto bot = botmodel_test::bot(document(R"("nodes": [
        {"id": "a", "sequence": 0, "messageId": "m", "ruleIds": ["toB"]},
        {"id": "b", "sequence": 1, "ruleIds": ["toC"], "defaultNextNodeId": "c"},
        {"id": "c", "sequence": 2, "ruleIds": ["never"], "defaultNextNodeId": "b"},
        {"id": "r", "sequence": 3, "ruleIds": ["toR"]}],
      "rules": [)" + rule("toB", 0, "b") + "," +
                                           rule("toC", 0, "c") + "," + rule("never", 0, "a") + "," +
                                           rule("toR", 0, "r") + "]"));
    // toC and "never" both fail here, so b goes to c and c goes back to b by their defaults.
    // Without a check for nodes already passed, this walk would not end.
    EXPECT_EQ(idOf(next(*bot, "a", contextAccepting({"toB"}))), "<nothing>");
    // Back to the rule-only node the walk started from.
    EXPECT_EQ(idOf(next(*bot, "r", contextAccepting({"toR"}))), "<nothing>");
    // The log holds two walks at this point, each caught in a cycle, and they must give two
    // warnings in all.
    const auto entries = log.entries();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const pf::LogEntry& e) { return e.level == pf::LogLevel::Warning; }),
              2);
    // Back to a node that carries a message is an ordinary loop of the bot.
    EXPECT_EQ(idOf(next(*bot, "a", contextAccepting({"toB", "toC", "never"}))), "a");
}

TEST_F(NextNodeTest, getNextNodeDoesNotWalkOn) {
    auto bot = botmodel_test::bot(document(R"("nodes": [
        {"id": "a", "sequence": 0, "messageId": "m", "defaultNextNodeId": "b"},
        {"id": "b", "sequence": 1, "ruleIds": ["toC"]},
        {"id": "c", "sequence": 2, "messageId": "m"}],
      "rules": [)" + rule("toC", 0, "c") + "]"));
    int calls = 0;
    // toC holds, so a full walk would pass through b and end at c. getNextNode takes a single step
    // and hands over b, although b has only rules.
    bot->getNode("a")->getNextNode(*bot, contextAccepting({"toC"}), [&](const OVWMNode* node) {
        ++calls;
        EXPECT_EQ(idOf(node), "b");
    });
    // The check on the node sits inside the completion, so without this count the test would also
    // pass if the completion never ran.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bot->getNode("a")->getDefaultNextNode(*bot), bot->getNode("b"));
}
