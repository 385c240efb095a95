#include <gtest/gtest.h>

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

}  // namespace

TEST(BotLookup, singleLookUpFindsTheFirstElementWithTheId) {
    auto b = bot(R"({"nodes": [{"id": "a", "sequence": 1, "messageId": "first"},
                               {"id": "a", "sequence": 2, "messageId": "second"},
                               {"sequence": 3, "messageId": "no id"}],
                     "messages": [{"id": "m"}], "abTestingStrings": [{"id": "t", "localizedStringIds": []}],
                     "rules": [], "inputs": [{"id": "i"}],
                     "localizedStrings": [{"id": "v", "stringTranslationIds": []}], "stringTranslations": []})");
    ASSERT_NE(b->getNode("a"), nullptr);
    EXPECT_EQ(b->getNode("a")->messageId, "first");
    EXPECT_EQ(b->getNode("missing"), nullptr);
    // An absent id finds nothing, not the node without an id.
    EXPECT_EQ(b->getNode(std::nullopt), nullptr);
    EXPECT_EQ(b->getNode(""), nullptr);

    EXPECT_EQ(b->getMessage("m"), &b->messages[0]);
    EXPECT_EQ(b->getInput("i"), &b->inputs[0]);
    EXPECT_EQ(b->getABTestingString("t"), &b->abTestingStrings[0]);
    EXPECT_EQ(b->getLocalizedString("v"), &b->localizedStrings[0]);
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
    const std::vector<Case> cases = {
        {{"r3", "r1"}, {"r1", "r3"}}, {{"r2", "r2"}, {"r2"}}, {{}, {}}, {{"nope", "r2"}, {"r2"}}, {{""}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ruleIdsOf(b->getRules(c.ids)), c.expected);
    }
}

TEST(BotLookup, translationsAndVariantsAreFoundByList) {
    auto b = bot(fixtureText("every_element.json"));
    auto variants = b->getLocalizedStrings({"ls-bye", "ls-age-a", "ls-bye"});
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_EQ(variants[0]->id, "ls-age-a");
    EXPECT_EQ(variants[1]->id, "ls-bye");
    auto translations = b->getStringTranslations({"t-gdpr", "t-age-a-fr"});
    ASSERT_EQ(translations.size(), 2u);
    EXPECT_EQ(translations[0]->id, "t-age-a-fr");
}

TEST(BotLookup, firstNodeHasTheLowestSequence) {
    EXPECT_FALSE(bot(document())->getFirstNodeId());
    auto b = bot(document(R"("nodes": [{"id": "two", "sequence": 2}, {"id": "half", "sequence": 0.5},
                                      {"id": "minus", "sequence": -1}, {"id": "minus-again", "sequence": -1}])"));
    EXPECT_EQ(b->getFirstNodeId(), "minus");
    EXPECT_EQ(b->nodes[0].id, "two");  // the bot's own order is kept

    auto anonymous = bot(document(R"("nodes": [{"id": "late", "sequence": 2}, {"sequence": 1}])"));
    EXPECT_FALSE(anonymous->getFirstNodeId());
}

TEST(BotLookup, descriptionNamesTheBotAndItsBuild) {
    EXPECT_EQ(bot(document(R"("name": "Welcome", "build": 12)"))->botDescription(), "Welcome (#12)");
    EXPECT_EQ(bot(document())->botDescription(), " (#?)");
}
