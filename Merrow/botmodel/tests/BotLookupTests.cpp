/*
 * Checks that a bot finds its elements by id, and its first node by sequence, under the conditions
 * its callers can create. Results are compared by content and often by address, since a look-up
 * must return pointers into the bot's own lists. The tests of changing bots look up once, alter
 * the lists, then look up again, so an answer remembered from before the change would show.
 * Decoded bots, bots built in code, copies, moved bots and bots shared by threads are covered.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/botmodel/tests/BotFixtures.hpp"

using botmodel_test::bot;
using botmodel_test::document;
using botmodel_test::fixtureText;

namespace {

std::vector<std::string> ruleIdsOf(const std::vector<const OVWMRule*>& rules) {
    std::vector<std::string> ids;
    for (const OVWMRule* rule : rules) {
        ids.push_back(rule->id.value_or("<none>"));
    }
    return ids;
}

// A node made in code.
OVWMNode node(const std::string& id, float sequence, const std::string& message) {
    OVWMNode made;
    made.id = id;
    made.sequence = sequence;
    made.messageId = message;
    return made;
}

}  // namespace

TEST(BotLookup, singleLookUpFindsTheFirstElementWithTheId) {
    auto b = bot(R"({"nodes": [{"id": "a", "sequence": 1, "messageId": "first"},
                               {"id": "a", "sequence": 2, "messageId": "second"},
                               {"sequence": 3, "messageId": "no id"}],
                     "messages": [{"id": "m"}], "abTestingStrings": [{"id": "t", "localizedStringIds": []}],
                     "rules": [], "inputs": [{"id": "i"}],
                     "localizedStrings": [{"id": "v", "stringTranslationIds": []}], "stringTranslations": []})");
    ASSERT_NE(b->getNode("a"), nullptr);
    // Two nodes share the id "a"; the one earlier in the list wins, so the message is "first" and
    // not "second".
    EXPECT_EQ(b->getNode("a")->messageId, "first");
    EXPECT_EQ(b->getNode("missing"), nullptr);
    // An absent id finds nothing, not the node without an id.
    EXPECT_EQ(b->getNode(std::nullopt), nullptr);
    // An empty id is an ordinary value that no node has here. It must not be taken for the absent
    // id of the third node.
    EXPECT_EQ(b->getNode(""), nullptr);

    // Comparing addresses shows that the result is the element in the bot's own list and not a
    // copy with equal fields.
    EXPECT_EQ(b->getMessage("m"), &b->messages[0]);
    EXPECT_EQ(b->getInput("i"), &b->inputs[0]);
    EXPECT_EQ(b->getABTestingString("t"), &b->abTestingStrings[0]);
    EXPECT_EQ(b->getLocalizedString("v"), &b->localizedStrings[0]);
    // Ids belong to one list: "i" is an input, so the look-up among the messages must not find it.
    EXPECT_EQ(b->getMessage("i"), nullptr);
    EXPECT_EQ(b->getInput(std::nullopt), nullptr);
}

TEST(BotLookup, listLookUpKeepsDocumentOrderAndListsEachElementOnce) {
    auto b = bot(document(R"("rules": [{"id": "r1", "priority": 0, "conditions": []},
                                       {"id": "r2", "priority": 0, "conditions": []},
                                       {"id": "r3", "priority": 0, "conditions": []},
                                       {"priority": 0, "conditions": []}])"));
    struct Case {
        std::vector<std::string> ids;
        std::vector<std::string> expected;
    };
    // The order and repetition of the requested ids don't matter: asking for r3 then r1 gives r1,
    // r3, and asking for r2 twice gives it once. Unknown ids are skipped, and the empty id does
    // not match the rule that has none.
    const std::vector<Case> cases = {
        {{"r3", "r1"}, {"r1", "r3"}}, {{"r2", "r2"}, {"r2"}}, {{}, {}}, {{"nope", "r2"}, {"r2"}}, {{""}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ruleIdsOf(b->getRules(c.ids)), c.expected);
    }
}

TEST(BotLookup, listLookUpListsEveryElementOfASharedIdInDocumentOrder) {
    // Rules r1 (twice) and r2 share ids with rules placed after others; a rule without an id.
    auto b = bot(document(R"("rules": [{"id": "r1", "priority": 1, "conditions": []},
                                       {"id": "r2", "priority": 2, "conditions": []},
                                       {"priority": 3, "conditions": []},
                                       {"id": "r1", "priority": 4, "conditions": []},
                                       {"id": "r3", "priority": 5, "conditions": []},
                                       {"id": "r2", "priority": 6, "conditions": []},
                                       {"id": "r1", "priority": 7, "conditions": []}])"));
    // Ids repeat in this bot, so rules are told apart by priority. Each priority is the rule's
    // position counted from 1, which means a result in document order is an ascending list.
    auto priorities = [](const std::vector<const OVWMRule*>& rules) {
        std::vector<std::int64_t> found;
        for (const OVWMRule* rule : rules) {
            found.push_back(rule->priority);
        }
        return found;
    };
    struct Case {
        std::vector<std::string> ids;
        std::vector<std::int64_t> expected;
    };
    // For r2 and r1 together, r1 stands at 1, 4, 7 and r2 at 2, 6. The answer must merge them into
    // 1, 2, 4, 6, 7 and not append one id's rules after the other's. Priority 3, the rule without
    // an id, never appears.
    const std::vector<Case> cases = {
        {{"r1"}, {1, 4, 7}},
        {{"r2", "r1"}, {1, 2, 4, 6, 7}},
        {{"r3", "r1", "r3", "r1"}, {1, 4, 5, 7}},
        {{"r3", "nope"}, {5}},
        {{"r1", "r2", "r3"}, {1, 2, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(priorities(b->getRules(c.ids)), c.expected);
    }
}

TEST(BotLookup, aBotBuiltInCodeIsFoundAsItsListsChange) {
    OVWMBot built;
    // Looking up in the empty bot first means that a remembered "nothing found" would be caught by
    // the next steps.
    EXPECT_EQ(built.getNode("a"), nullptr);
    EXPECT_FALSE(built.getFirstNodeId());

    // Elements added after a look-up are found at the next one, the first of an id still wins.
    built.nodes.push_back(node("a", 2, "first a"));
    ASSERT_NE(built.getNode("a"), nullptr);
    EXPECT_EQ(built.getNode("a")->messageId, "first a");
    EXPECT_EQ(built.getFirstNodeId(), "a");
    // Growing a vector can move its elements, so pointers from earlier look-ups must not be kept
    // across these calls. The addresses expected below are taken after the last push_back.
    built.nodes.push_back(node("b", 1, "b"));
    built.nodes.push_back(node("a", 5, "second a"));
    built.nodes.push_back(node("c", 0, "c"));
    EXPECT_EQ(built.getNode("b"), &built.nodes[1]);
    EXPECT_EQ(built.getNode("a"), &built.nodes[0]);
    // The sequences are now a 2, b 1, a 5 and c 0, so the last node added is the first node.
    EXPECT_EQ(built.getFirstNodeId(), "c");

    // A list replaced by a shorter one, and a list emptied.
    built.nodes = {node("c", 0, "c"), node("d", 1, "d"), node("e", 2, "e")};
    // The id "a" has left the list, and index 1, which held "b", now holds "d". Positions
    // remembered from the longer list would give wrong answers here.
    EXPECT_EQ(built.getNode("a"), nullptr);
    EXPECT_EQ(built.getNode("d"), &built.nodes[1]);
    built.nodes.clear();
    EXPECT_EQ(built.getNode("d"), nullptr);

    // A copy looks its own elements up, and so does the bot it was copied from; a copy changed
    // after it was looked up in is indexed again.
    OVWMRule rule;
    rule.id = "r";
    built.rules.push_back(rule);
    ASSERT_EQ(built.getRules({"r"}).size(), 1u);
    OVWMBot copy = built;
    ASSERT_EQ(copy.getRules({"r"}).size(), 1u);
    // The original was looked up in before it was copied, so the copy must not answer with
    // pointers into the original's rules.
    EXPECT_EQ(copy.getRules({"r"})[0], &copy.rules[0]);
    copy.rules.push_back(rule);
    EXPECT_EQ(copy.getRules({"r"}).size(), 2u);
    EXPECT_EQ(built.getRules({"r"}).size(), 1u);
    EXPECT_EQ(built.getRules({"r"})[0], &built.rules[0]);

    // Assigned and moved bots look their new elements up.
    copy = built;
    EXPECT_EQ(copy.getRules({"r"}).size(), 1u);
    EXPECT_EQ(copy.getRules({"r"})[0], &copy.rules[0]);
    // From here only the moved-to bot is used; the state of the source after a move is not tested.
    OVWMBot moved = std::move(copy);
    EXPECT_EQ(moved.getRules({"r"}).size(), 1u);
    EXPECT_EQ(moved.getRules({"r"})[0], &moved.rules[0]);
}

TEST(BotLookup, listsEditedAfterALookUpAreFoundAsTheyAreNow) {
    auto rule = [](const std::string& id, std::int64_t priority) {
        OVWMRule made;
        made.id = id;
        made.priority = priority;
        return made;
    };
    // One edit with the results expected after it. Every case starts from nodes a (sequence 1) and
    // b (sequence 2) and rules r1 and r2 (priorities 1 and 2).
    struct Case {
        std::string edit;
        std::function<void(OVWMBot&)> apply;
        // The message of the node found for "a", "b" and "c" ("-" for none), the first node,
        // and the priorities of the rules "r1".
        std::vector<std::string> messages;
        std::optional<std::string> firstNode;
        std::vector<std::int64_t> r1;
    };
    const std::vector<Case> cases = {
        {"nothing", [](OVWMBot&) {}, {"a", "b", "-"}, "a", {1}},
        {"a list replaced by as many elements",
         [](OVWMBot& b) {
             // The new list is as long as the old one, and copy assignment can reuse the vector's
             // storage. Neither the size nor the data address is then enough to notice the change.
             const std::vector<OVWMNode> other = {node("c", 1, "c"), node("b", 2, "new b")};
             b.nodes = other;
         },
         {"-", "new b", "c"},
         "c",
         {1}},
        {"an initializer list of the same length",
         [](OVWMBot& b) {
             b.nodes = {node("b", 2, "new b"), node("a", 1, "new a")};
         },
         {"new a", "new b", "-"},
         "a",
         {1}},
        {"cleared and refilled",
         [&rule](OVWMBot& b) {
             // Clearing a vector keeps its capacity, so refilling it to the same length can put
             // different elements at the same addresses.
             b.nodes.clear();
             b.rules.clear();
             b.nodes.push_back(node("c", 3, "c"));
             b.nodes.push_back(node("a", 4, "new a"));
             b.rules.push_back(rule("r1", 7));
             b.rules.push_back(rule("r1", 8));
         },
         {"new a", "-", "c"},
         "c",
         {7, 8}},
        {"two elements swapped",
         [](OVWMBot& b) {
             // The same ids remain but at exchanged positions. The first node stays "a", because
             // its sequence is still the lowest although it now stands second.
             std::swap(b.nodes[0], b.nodes[1]);
             std::swap(b.rules[0], b.rules[1]);
         },
         {"a", "b", "-"},
         "a",
         {1}},
        {"an id changed",
         [](OVWMBot& b) {
             // Only a field inside an element changes, while the list itself stays as it was. The
             // node with message "a" must now be found as "c", and both rules answer to "r1".
             b.nodes[0].id = "c";
             b.rules[1].id = "r1";
         },
         {"-", "b", "a"},
         "c",
         {1, 2}},
        {"an id given to an earlier element",
         [](OVWMBot& b) { b.nodes[0].id = "b"; },
         {"-", "a", "-"},
         "b",
         {1}},
        {"a sequence changed", [](OVWMBot& b) { b.nodes[1].sequence = 0; }, {"a", "b", "-"}, "b", {1}},
    };
    const auto decoded = bot(document(R"("nodes": [{"id": "a", "sequence": 1, "messageId": "a"},
                                                   {"id": "b", "sequence": 2, "messageId": "b"}],
                                         "rules": [{"id": "r1", "priority": 1, "conditions": []},
                                                   {"id": "r2", "priority": 2, "conditions": []}])"));
    auto found = [](const OVWMBot& b) {
        std::vector<std::string> messages;
        for (const char* id : {"a", "b", "c"}) {
            const OVWMNode* n = b.getNode(std::string(id));
            // "-" stands for no node and "?" for a node without a message, so the two outcomes
            // stay distinct in a failure.
            messages.push_back(n != nullptr ? n->messageId.value_or("?") : "-");
        }
        return messages;
    };
    auto priorities = [](const std::vector<const OVWMRule*>& rules) {
        std::vector<std::int64_t> all;
        for (const OVWMRule* r : rules) {
            all.push_back(r->priority);
        }
        return all;
    };
    for (const Case& c : cases) {
        // A bot built in code, and a copy of a decoded bot, each looked up in before the edit.
        OVWMBot built;
        // Both bots are made anew for each case, so no edit carries over into the next one.
        built.nodes = {node("a", 1, "a"), node("b", 2, "b")};
        built.rules = {rule("r1", 1), rule("r2", 2)};
        OVWMBot copy = *decoded;
        for (OVWMBot* b : {&built, &copy}) {
            SCOPED_TRACE(c.edit + (b == &built ? " (built in code)" : " (copy of a decoded bot)"));
            // These assertions check the starting state and also make every kind of look-up run
            // before the edit, which is what the test depends on.
            ASSERT_EQ(found(*b), (std::vector<std::string>{"a", "b", "-"}));
            ASSERT_EQ(b->getFirstNodeId(), "a");
            ASSERT_EQ(priorities(b->getRules({"r1"})), std::vector<std::int64_t>{1});
            c.apply(*b);
            EXPECT_EQ(found(*b), c.messages);
            EXPECT_EQ(b->getFirstNodeId(), c.firstNode);
            EXPECT_EQ(priorities(b->getRules({"r1"})), c.r1);
            // The pointer must lie within the current storage of the list, from its first element
            // up to but not including its end.
            if (const OVWMNode* a = b->getNode(std::string("a"))) {
                EXPECT_GE(a, b->nodes.data());
                EXPECT_LT(a, b->nodes.data() + b->nodes.size());
            }
        }
        // The decoded bot keeps its own lists.
        EXPECT_EQ(found(*decoded), (std::vector<std::string>{"a", "b", "-"}));
    }
}

TEST(BotLookup, threadsSharingABotFindTheSameElements) {
    std::string nodes;
    // Node number i has the id "n" followed by i, so the expected address can be computed from the
    // id alone.
    for (int i = 0; i < 200; ++i) {
        nodes += std::string(i == 0 ? "" : ",") + R"({"id": "n)" + std::to_string(i) + R"(", "sequence": )" +
                 std::to_string(i) + "}";
    }
    // The index is built by whichever thread looks up first.
    auto b = bot(document(R"("nodes": [)" + nodes + "]"));
    std::vector<std::thread> threads;
    // Threads only count mismatches, and the count is atomic because several may add to it at
    // once. The expectation itself runs after they have ended.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&b, &wrong, t] {
            for (int i = 0; i < 200; ++i) {
                // Since 7 and 200 share no factor, each thread visits all 200 nodes once, from its
                // own start: thread 1 asks for n1, n8, n15 and so on, and wraps to n4 at i = 29.
                const int n = (i * 7 + t) % 200;
                if (b->getNode("n" + std::to_string(n)) != &b->nodes[static_cast<std::size_t>(n)]) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        // Joining must come before the count is read and before the locals captured by reference
        // go away. Destroying a thread that is still joinable would end the program.
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

TEST(BotLookup, translationsAndVariantsAreFoundByList) {
    auto b = bot(fixtureText("every_element.json"));
    auto variants = b->getLocalizedStrings({"ls-bye", "ls-age-a", "ls-bye"});
    // The size is asserted, not just expected, because the next lines index into the result.
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_EQ(variants[0]->id, "ls-age-a");
    EXPECT_EQ(variants[1]->id, "ls-bye");
    auto translations = b->getStringTranslations({"t-gdpr", "t-age-a-fr"});
    ASSERT_EQ(translations.size(), 2u);
    EXPECT_EQ(translations[0]->id, "t-age-a-fr");
}

TEST(BotLookup, firstNodeHasTheLowestSequence) {
    EXPECT_FALSE(bot(document())->getFirstNodeId());
    // Sequences may be fractional or negative. The lowest is -1, held by two nodes, and the tie
    // goes to the one earlier in the document.
    auto b = bot(document(R"("nodes": [{"id": "two", "sequence": 2}, {"id": "half", "sequence": 0.5},
                                      {"id": "minus", "sequence": -1}, {"id": "minus-again", "sequence": -1}])"));
    EXPECT_EQ(b->getFirstNodeId(), "minus");
    EXPECT_EQ(b->nodes[0].id, "two");  // the bot's own order is kept

    // The node with the lowest sequence has no id, so the answer is empty; it does not fall back
    // to "late".
    auto anonymous = bot(document(R"("nodes": [{"id": "late", "sequence": 2}, {"sequence": 1}])"));
    EXPECT_FALSE(anonymous->getFirstNodeId());
}

TEST(BotLookup, descriptionNamesTheBotAndItsBuild) {
    EXPECT_EQ(bot(document(R"("name": "Welcome", "build": 12)"))->botDescription(), "Welcome (#12)");
    // A missing build is shown as "?" and a missing name as nothing, which leaves the leading
    // space.
    EXPECT_EQ(bot(document())->botDescription(), " (#?)");
}
