/*
 * Builds small bots in memory, runs two loop searches over their node graphs and compares what
 * they find. Compact specs go through botOf to become a bot, the searches return loops as lists of
 * node pointers, and idsOf turns these into ids that a table can state. The pointers lead into the
 * bot's own nodes, so a bot has to outlive the loops found in it. A second test links a very large
 * bot by hand to check the search at depth.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Merrow/botmodel/NodeLoops.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"

namespace {

// A node of the small bots below: what it carries and where it leads.
struct NodeSpec {
    std::string id;
    bool message = true;
    std::string next;                  // default next node; empty: none
    // The order here does not decide which rule is tried first; RuleSpec::priority does.
    std::vector<std::string> ruleIds;  // empty: no rules
    std::string input;                 // the type of its input; empty: no input, "-": an input without type
    bool hostTask = false;
};

struct RuleSpec {
    std::string id;
    // The lower number is tried first: "later" with 2 is listed before "out" with 1, yet "out" is
    // tried first and cuts it off.
    std::int64_t priority;
    // False leaves the rule without conditions, so it holds in any context and nothing tried after
    // it is reached, the node's default included.
    bool conditional;
    std::string next;
};

// Rules are stored once in the bot and nodes name them by id, which lets two nodes share one rule.
OVWMBot botOf(const std::vector<NodeSpec>& nodes, const std::vector<RuleSpec>& rules = {}) {
    OVWMBot bot;
    float sequence = 0;
    for (const NodeSpec& spec : nodes) {
        OVWMNode node;
        node.id = spec.id;
        // Counts from 0 in list order, so the order of the specs is the document order in which
        // loops are expected.
        node.sequence = sequence++;
        if (spec.message) {
            node.messageId = "m";
        }
        // An empty text leaves the optional field unset instead of setting it to "", which would
        // be a link to a node with an empty id.
        if (!spec.next.empty()) {
            node.defaultNextNodeId = spec.next;
        }
        if (!spec.ruleIds.empty()) {
            node.ruleIds = spec.ruleIds;
        }
        if (!spec.input.empty()) {
            OVWMInput input;
            input.id = "i-" + spec.id;
            // With "-" the node still gets an inputId, but its input has no type; such a node does
            // not wait for an answer and a loop runs on through it.
            if (spec.input != "-") {
                input.type = spec.input;
            }
            node.inputId = input.id;
            bot.inputs.push_back(input);
        }
        if (spec.hostTask) {
            node.asyncTaskId = "task";
        }
        bot.nodes.push_back(node);
    }
    for (const RuleSpec& spec : rules) {
        OVWMRule rule;
        rule.id = spec.id;
        rule.priority = spec.priority;
        // The searches receive the bot and no context, so what counts is that a condition is
        // there, not whether it would hold.
        if (spec.conditional) {
            OVWMCondition condition;
            condition.attribute = "k";
            condition.operator_ = "exists";
            rule.conditions.push_back(condition);
        }
        rule.nextNodeId = spec.next;
        bot.rules.push_back(rule);
    }
    return bot;
}

// Keeps the order of the loops and of the nodes in each, so a comparison of the result checks both
// orders too.
std::vector<std::vector<std::string>> idsOf(const std::vector<std::vector<const OVWMNode*>>& loops) {
    std::vector<std::vector<std::string>> ids;
    for (const auto& loop : loops) {
        ids.emplace_back();
        for (const OVWMNode* node : loop) {
            ids.back().push_back(node->id.value_or("<none>"));
        }
    }
    return ids;
}

using Loops = std::vector<std::vector<std::string>>;

// Each case also lists the loops of rule-only nodes, where the walk to the next message stops.
TEST(NodeLoops, aLoopIsOneThatNoQuestionAndNoHostTaskBreaks) {
    struct Case {
        const char* name;
        OVWMBot bot;
        Loops loops;
        // Left out, it still states an expectation: the search for rule-only loops must find
        // nothing.
        Loops ruleOnlyLoops = {};
    };
    // Edges are what a node can reach. With "out" unconditional, a leads to c alone, so b's way
    // back to a closes no loop; with "out" conditional, a leads to c and b, and {a, b} is found.
    // Rounds that share nodes count as one loop: p to q to p and a to p to q to a give {a, p, q}.
    // Loops are ordered by their first node: x stands before p, so {x, y} comes before {p}
    // although y is listed last.
    const std::vector<Case> cases = {
        {"two messages leading to each other", botOf({{"a", true, "b"}, {"b", true, "a"}}), {{"a", "b"}}},
        {"a message leading back to itself", botOf({{"a", true, "a"}}), {{"a"}}},
        {"a chain into a loop names the loop's nodes only",
         botOf({{"s", true, "a"}, {"a", true, "b"}, {"b", true, "a"}}),
         {{"a", "b"}}},
        {"a question on the loop", botOf({{"a", true, "b"}, {"b", true, "a", {}, "text"}}), {}},
        {"a question asking for a keyboard type",
         botOf({{"a", true, "b"}, {"b", true, "a", {}, "email"}}),
         {}},
        {"a question whose input has no type does not wait",
         botOf({{"a", true, "b"}, {"b", true, "a", {}, "-"}}),
         {{"a", "b"}}},
        {"a host task on the loop", botOf({{"a", true, "b"}, {"b", true, "a", {}, "", true}}), {}},
        {"a loop through a rule-only node",
         botOf({{"a", true, "r"}, {"r", false, "", {"back"}}}, {{"back", 0, true, "a"}}),
         {{"a", "r"}}},
        {"rule-only nodes alone (their walk stops where it comes round)",
         botOf({{"s", true, "r1"}, {"r1", false, "", {"to2"}}, {"r2", false, "", {"to1"}}},
               {{"to2", 0, true, "r2"}, {"to1", 0, true, "r1"}}),
         {},
         {{"r1", "r2"}}},
        {"a node without a message ends the walk", botOf({{"a", true, "e"}, {"e", false, "a"}}), {}},
        {"a question without a message ends the walk",
         botOf({{"a", true, "q"}, {"q", false, "a", {}, "-"}}),
         {}},
        {"a loop by a rule",
         botOf({{"a", true, "", {"toB"}}, {"b", true, "a"}}, {{"toB", 0, true, "b"}}),
         {{"a", "b"}}},
        {"a rule without conditions cuts off the default",
         botOf({{"a", true, "b", {"out"}}, {"b", true, "a"}, {"c", true}}, {{"out", 0, false, "c"}}),
         {}},
        {"a rule with conditions keeps the default",
         botOf({{"a", true, "b", {"out"}}, {"b", true, "a"}, {"c", true}}, {{"out", 0, true, "c"}}),
         {{"a", "b"}}},
        {"a rule without conditions cuts off the rules tried after it",
         botOf({{"a", true, "", {"later", "out"}}, {"b", true, "a"}, {"c", true}},
               {{"later", 2, true, "b"}, {"out", 1, false, "c"}}),
         {}},
        {"rules tried before a rule without conditions still lead",
         botOf({{"a", true, "", {"first", "out"}}, {"b", true, "a"}, {"c", true}},
               {{"first", 0, true, "b"}, {"out", 1, false, "c"}}),
         {{"a", "b"}}},
        {"two loops, in document order",
         botOf({{"x", true, "y"}, {"a", true, "a"}, {"y", true, "x"}}),
         {{"x", "y"}, {"a"}}},
        {"a rule listed by two nodes leads from both",
         botOf({{"a", true, "", {"shared"}}, {"b", true, "", {"shared"}}, {"c", true, "b"}},
               {{"shared", 0, true, "c"}}),
         {{"b", "c"}}},
        {"a rule-only node whose rule leads to itself",
         botOf({{"s", true, "r"}, {"r", false, "", {"self"}}}, {{"self", 0, true, "r"}}),
         {},
         {{"r"}}},
        {"a rule-only node whose default leads to itself, on a loop with a message",
         botOf({{"s", true, "r"}, {"r", false, "r", {"out"}}}, {{"out", 0, true, "s"}}),
         {{"s", "r"}},
         {{"r"}}},
        {"rule-only nodes leading round inside a loop with a message",
         botOf({{"a", true, "p"}, {"p", false, "", {"toQ"}}, {"q", false, "", {"toP", "toA"}}},
               {{"toQ", 0, true, "q"}, {"toP", 0, true, "p"}, {"toA", 1, true, "a"}}),
         {{"a", "p", "q"}},
         {{"p", "q"}}},
        {"rule-only nodes whose way back a rule without conditions cuts off",
         botOf({{"s", true, "p"}, {"p", false, "", {"toQ"}}, {"q", false, "", {"back", "out"}}, {"e", true}},
               {{"toQ", 0, true, "q"}, {"back", 1, true, "p"}, {"out", 0, false, "e"}}),
         {}},
        {"two loops of rule-only nodes, in document order",
         botOf({{"s", true, "x"},
                {"x", false, "", {"toY"}},
                {"p", false, "p", {"toS"}},
                {"y", false, "x", {"toS"}}},
               {{"toY", 0, true, "y"}, {"toS", 0, true, "s"}}),
         {{"s", "x", "y"}},
         {{"x", "y"}, {"p"}}},
        {"a rule-only node leading to a question",
         botOf({{"s", true, "r"}, {"r", false, "", {"ask"}}, {"q", true, "r", {}, "text"}},
               {{"ask", 0, true, "q"}}),
         {}},
    };
    for (const Case& c : cases) {
        // The bot lives in the table, so the node pointers stay valid while idsOf reads them.
        EXPECT_EQ(idsOf(ov::loopsThatNothingBreaks(c.bot)), c.loops) << c.name;
        EXPECT_EQ(idsOf(ov::loopsOfRuleOnlyNodes(c.bot)), c.ruleOnlyLoops) << c.name;
    }
}

TEST(NodeLoops, aLongChainIsSearchedWithoutDeepCalls) {
    // 100,000 nodes in one loop: a search that called itself per node would exhaust the stack.
    constexpr int count = 100000;
    OVWMBot bot;
    // Sized once before the links are set, so the nodes keep their addresses for the pointer check
    // below.
    bot.nodes.resize(count);
    for (int i = 0; i < count; ++i) {
        bot.nodes[i].id = std::to_string(i);
        // A float holds whole numbers exactly up to 16,777,216, so each of these sequences stays
        // distinct.
        bot.nodes[i].sequence = static_cast<float>(i);
        bot.nodes[i].messageId = "m";
        // The remainder closes the ring: node 99999 leads to (99999 + 1) % 100000 = 0.
        bot.nodes[i].defaultNextNodeId = std::to_string((i + 1) % count);
    }
    const auto loops = ov::loopsThatNothingBreaks(bot);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].size(), static_cast<std::size_t>(count));
    // Compares addresses, not ids: the loop must start at the bot's own first node.
    EXPECT_EQ(loops[0].front(), &bot.nodes.front());

    // One host task halfway round, at node 50000, is enough to break the only loop.
    bot.nodes[count / 2].asyncTaskId = "task";
    EXPECT_TRUE(ov::loopsThatNothingBreaks(bot).empty());
}

}  // namespace
