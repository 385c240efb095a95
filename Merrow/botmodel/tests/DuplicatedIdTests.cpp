/*
 * Checks the warnings a bot gives when several elements of one list carry the same id, and that
 * each warning tells the truth about which element is used. A small bot that gives no warning is
 * extended with extra elements, decoded, and asked for its unsupported values. The same bot then
 * answers the look-ups the warning speaks of, so message text and behaviour cannot drift apart
 * unnoticed. The warnings are compared as whole lists, which makes their wording, number and order
 * part of the contract.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/botmodel/tests/BotFixtures.hpp"

using botmodel_test::bot;

namespace {

// A small bot that plays without a warning: n1 asks i1 with the text t1 and goes on through
// the rule r1 to n2. `extra` adds elements (JSON objects, with their leading comma) at the end of
// the list of that key.
std::string playingBot(const std::map<std::string, std::string>& extra = {}) {
    // A key that is missing from `extra` gives an empty text, which leaves that list as it stands.
    auto more = [&](const std::string& key) {
        auto it = extra.find(key);
        return it != extra.end() ? it->second : std::string();
    };
    // Nodes start with two elements and the other lists with one. The first added element
    // therefore takes place 3 in "nodes" and place 2 elsewhere, which is where the numbers in the
    // expected warnings come from. An element added to the base changes those numbers.
    return R"({"id": "dup-1", "uuid": "dup", "name": "Dup", "build": 1, "defaultLanguageCode": "en",
 "nodes": [{"id": "n1", "sequence": 1, "messageId": "m1", "inputId": "i1", "ruleIds": ["r1"]},
           {"id": "n2", "sequence": 2, "messageId": "m1"})" +
           more("nodes") + R"(],
 "messages": [{"id": "m1", "textId": "t1", "type": "text"})" +
           more("messages") + R"(],
 "abTestingStrings": [{"id": "t1", "localizedStringIds": ["v1"]})" +
           more("abTestingStrings") + R"(],
 "rules": [{"id": "r1", "priority": 0, "conditions": [], "nextNodeId": "n2"})" +
           more("rules") + R"(],
 "inputs": [{"id": "i1", "type": "text", "contextKey": "name"})" +
           more("inputs") + R"(],
 "localizedStrings": [{"id": "v1", "stringTranslationIds": ["tr1"]})" +
           more("localizedStrings") + R"(],
 "stringTranslations": [{"id": "tr1", "languageCode": "en", "text": "Hello"})" +
           more("stringTranslations") + R"(]
})";
}

}  // namespace

TEST(DuplicatedIds, aBotWithoutSharedIdsHasNoWarning) {
    // This is the baseline for the cases below: since the bare bot gives no warning, whatever they
    // report comes from the elements they add.
    EXPECT_EQ(bot(playingBot())->unsupportedValues(), std::vector<std::string>{});
}

// Each kind looked up by id is told once for each id that several of its elements carry, with
// their places and which of them plays; the claim is checked against the look-ups themselves.
TEST(DuplicatedIds, eachSharedIdIsToldOnceWithWhichElementPlays) {
    // `extra` is handed to playingBot, `warnings` is the complete list expected in order, and
    // `plays` confirms by look-up what the warning claims.
    struct Case {
        const char* name;
        std::map<std::string, std::string> extra;
        std::vector<std::string> warnings;
        std::function<void(const OVWMBot&)> plays;
    };
    // Look-ups that give one element are compared by address with the first in the list, since
    // duplicates may have equal contents. Places count from 1 over the whole list. In the case of
    // eight, m1 stands at 1 and at 4 to 10, because the two m2 take 2 and 3; six places are
    // written out and 9 and 10 become "2 more". The warning for m1 comes before that for m2, as m1
    // appears first.
    const std::vector<Case> cases{
        {"two nodes",
         {{"nodes", R"(, {"id": "n1", "sequence": 3, "messageId": "m1"})"}},
         {"node \"n1\" is written 2 times (places 1 and 3 of \"nodes\"): only the first plays, as every rule "
          "and node that names the id leads to it; give each node an id of its own"},
         [](const OVWMBot& b) { EXPECT_EQ(b.getNode("n1"), &b.nodes[0]); }},
        {"two messages",
         {{"messages", R"(, {"id": "m1", "textId": "t1", "type": "text"})"}},
         {"message \"m1\" is written 2 times (places 1 and 2 of \"messages\"): a node that names the id "
          "shows "
          "the first, and the others never show; give each message an id of its own"},
         [](const OVWMBot& b) { EXPECT_EQ(b.getMessage("m1"), &b.messages[0]); }},
        {"two inputs",
         {{"inputs", R"(, {"id": "i1", "type": "text", "contextKey": "mail"})"}},
         {"input \"i1\" is written 2 times (places 1 and 2 of \"inputs\"): a node that names the id asks the "
          "first, and the others never ask; give each input an id of its own"},
         [](const OVWMBot& b) { EXPECT_EQ(b.getInput("i1"), &b.inputs[0]); }},
        {"two rules",
         {{"rules", R"(, {"id": "r1", "priority": 1, "conditions": [], "nextNodeId": "n1"})"}},
         {"rule \"r1\" is written 2 times (places 1 and 2 of \"rules\"): a node that names the id tries all "
          "of them, in order of priority; give each rule an id of its own"},
         [](const OVWMBot& b) { EXPECT_EQ(b.getRulesInPriorityOrder(b.nodes[0]).size(), 2u); }},
        {"two texts",
         {{"abTestingStrings", R"(, {"id": "t1", "localizedStringIds": ["v1"]})"}},
         {"text \"t1\" is written 2 times (places 1 and 2 of \"abTestingStrings\"): a message, placeholder "
          "or "
          "option that names the id shows the first, and the others never show; give each text an id of its "
          "own"},
         [](const OVWMBot& b) { EXPECT_EQ(b.getABTestingString("t1"), &b.abTestingStrings[0]); }},
        {"two localized strings",
         {{"localizedStrings", R"(, {"id": "v1", "stringTranslationIds": ["tr1"]})"}},
         {"localized string \"v1\" is written 2 times (places 1 and 2 of \"localizedStrings\"): a text that "
          "names the id draws among all of them, and a privacy notice or unit that names it shows the first; "
          "give each localized string an id of its own"},
         [](const OVWMBot& b) {
             // One id asked for gives two elements here, while the look-up of a single string
             // gives the first. The warning names both behaviours, so both are checked.
             EXPECT_EQ(b.getLocalizedStrings({"v1"}).size(), 2u);
             EXPECT_EQ(b.getLocalizedString("v1"), &b.localizedStrings[0]);
         }},
        {"two translations",
         {{"stringTranslations", R"(, {"id": "tr1", "languageCode": "en", "text": "Bye"})"}},
         {"translation \"tr1\" is written 2 times (places 1 and 2 of \"stringTranslations\"): a localized "
          "string that names the id holds all of them, and of those in one language the last one shows; give "
          "each translation an id of its own"},
         [](const OVWMBot& b) {
             // A fatal check leaves only this lambda, which is enough to keep the next line from
             // using a null pointer; the loop goes on with the copy.
             ASSERT_NE(b.getLocalizedString("v1"), nullptr);
             // Both elements named tr1 are English, "Hello" and then "Bye". The later one shows,
             // unlike the other kinds, where a single look-up gives the first.
             EXPECT_EQ(b.getLocalizedString("v1")->text("en", "en", b), std::optional<std::string>("Bye"));
         }},
        {"an id written eight times, with another shared one",
         {{"messages",
           R"(, {"id": "m2", "textId": "t1", "type": "text"}, {"id": "m2", "textId": "t1", "type": "text"},
                         {"id": "m1", "textId": "t1", "type": "text"}, {"id": "m1", "textId": "t1", "type": "text"},
                         {"id": "m1", "textId": "t1", "type": "text"}, {"id": "m1", "textId": "t1", "type": "text"},
                         {"id": "m1", "textId": "t1", "type": "text"}, {"id": "m1", "textId": "t1", "type": "text"},
                         {"id": "m1", "textId": "t1", "type": "text"})"}},
         {"message \"m1\" is written 8 times (places 1, 4, 5, 6, 7, 8 and 2 more of \"messages\"): a node "
          "that "
          "names the id shows the first, and the others never show; give each message an id of its own",
          "message \"m2\" is written 2 times (places 2 and 3 of \"messages\"): a node that names the id "
          "shows "
          "the first, and the others never show; give each message an id of its own"},
         [](const OVWMBot& b) { EXPECT_EQ(b.getMessage("m2"), &b.messages[1]); }},
        {"elements without an id share none",
         {{"stringTranslations",
           R"(, {"languageCode": "fr", "text": "Salut"}, {"languageCode": "de", "text": "Hallo"})"}},
         {},
         [](const OVWMBot&) {}},
    };
    for (const Case& c : cases) {
        // The cases share one loop, so the name is what tells a failure in one from a failure in
        // another.
        SCOPED_TRACE(c.name);
        auto decoded = bot(playingBot(c.extra));
        EXPECT_EQ(decoded->unsupportedValues(), c.warnings);
        // The look-ups run on the decoded bot itself, because the expected addresses are taken
        // from the lists of the very object passed in.
        c.plays(*decoded);
        // A bot built in code, without the index of a decoded one, is told the same.
        const OVWMBot copy = *decoded;
        // The expected list is the same one, so finding shared ids must not depend on how the bot
        // came to be.
        EXPECT_EQ(copy.unsupportedValues(), c.warnings);
    }
}
