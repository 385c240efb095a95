/*
 * Checks how a text is picked by language, and how an A/B set draws one of its variants and
 * resolves it. The TranslationChoice tests feed ov::text and ov::baseLanguage with plain lists and
 * no bot. The TextResolutionTest ones go through a small bot document, where the order of the
 * lists is part of what is tested. The draw comes from pf::RandomSource, so a test that depends on
 * it installs its own source before it asks for a text.
 */
#include <gtest/gtest.h>

#include <map>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/botmodel/tests/BotFixtures.hpp"
#include "platform/runtime/RandomSource.hpp"
#include "platform/testkit/ScriptedRandomSource.hpp"
#include "platform/testkit/SeededRandomSource.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

using botmodel_test::document;

namespace {

struct Translation {
    std::optional<std::string> code;
    std::optional<std::string> text;
};

// Runs ov::text on a plain list of code and text pairs, the form in which the table below writes
// its cases.
std::optional<std::string> choose(const std::vector<Translation>& list, std::string_view requested,
                                  std::string_view defaultCode) {
    std::vector<OVWMStringTranslation> translations;
    for (const Translation& t : list) {
        translations.push_back(OVWMStringTranslation{std::nullopt, t.code, t.text});
    }
    // The pointers are taken in a second loop, once the vector has stopped growing: a push_back
    // that reallocates would leave the earlier ones dangling.
    std::vector<const OVWMStringTranslation*> pointers;
    for (const auto& t : translations) {
        pointers.push_back(&t);
    }
    return ov::text(pointers, requested, defaultCode);
}

}  // namespace

// The rule the table pins down: the request is cut to its base language, and the last translation
// whose code starts with that base wins, even over an exact match. For "fr_CA" the base is "fr",
// so {"fr_CA", "fr"} gives the text of "fr". A last match without text leaves nothing, and then
// the default language is tried, by equality only. An empty request goes straight to the default,
// while "_US" has an empty base that every present code starts with.
TEST(TranslationChoice, requestedLanguageThenDefaultLanguage) {
    struct Case {
        const char* name;
        std::vector<Translation> translations;
        std::string requested;
        std::string defaultCode;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"base language of the request",
         {{"en", "Hello"}, {"fr_FR", "Bonjour"}, {"fr", "Salut"}},
         "fr_CA",
         "en",
         "Salut"},
        {"last match wins over an exact one", {{"fr_CA", "Allo"}, {"fr", "Salut"}}, "fr_CA", "en", "Salut"},
        {"exact match last", {{"fr", "Salut"}, {"fr_CA", "Allo"}}, "fr_CA", "en", "Allo"},
        {"exact language", {{"en", "Hello"}, {"de", "Hallo"}}, "de", "en", "Hallo"},
        {"default by equality", {{"en_US", "Hello"}, {"fr", "Salut"}}, "de_DE", "en_US", "Hello"},
        {"default never by prefix", {{"en_US", "Hello"}, {"fr", "Salut"}}, "de_DE", "en", std::nullopt},
        {"script and region cut", {{"zh", "A"}}, "zh-Hans_CN", "en", "A"},
        {"script and region cut, region code", {{"zh_TW", "B"}}, "zh-Hans_CN", "en", "B"},
        {"script and region cut, script code", {{"zh-Hant", "C"}}, "zh-Hans_CN", "en", "C"},
        {"prefix test is on the translation's code", {{"french", "F"}}, "fr_CA", "de", "F"},
        {"never the other way", {{"f", "F"}, {"de", "D"}}, "fr_CA", "de", "D"},
        {"request shorter than the code", {{"fr_FR", "Bonjour"}}, "fr", "en", "Bonjour"},
        {"empty request takes the default", {{"", "Empty"}, {"en", "Hello"}}, "", "en", "Hello"},
        {"empty request without default", {{"", "Empty"}}, "", "en", std::nullopt},
        {"empty base matches every code", {{"en", "Hello"}, {"de", "Hallo"}}, "_US", "en", "Hallo"},
        {"empty base, last without text", {{"en", "Hello"}, {"de", std::nullopt}}, "_US", "en", "Hello"},
        {"match without text empties the slot",
         {{"en", "Hello"}, {"fr", "Salut"}, {"fr_CA", std::nullopt}},
         "fr_CA",
         "en",
         "Hello"},
        {"case counts", {{"FR", "Salut"}}, "fr", "en", std::nullopt},
        {"no code matches no language", {{std::nullopt, "Nobody"}, {"en", "Hello"}}, "_US", "xx", "Hello"},
        {"no code, nothing else", {{std::nullopt, "Nobody"}}, "", "", std::nullopt},
        {"nothing fits", {{"de", "Hallo"}}, "fr_FR", "en", std::nullopt},
        {"no translations", {}, "fr", "en", std::nullopt},
    };
    for (const Case& c : cases) {
        // The case's name goes into the failure message, and EXPECT lets the remaining cases run
        // after a failure.
        EXPECT_EQ(choose(c.translations, c.requested, c.defaultCode), c.expected) << c.name;
    }
}

// The order of the cuts shows in "zh-Hans_CN": the underscore leaves "zh-Hans", then the dash
// leaves "zh". A code that begins with a separator has an empty base.
TEST(TranslationChoice, baseLanguageCutsAtUnderscoreThenDash) {
    EXPECT_EQ(ov::baseLanguage("fr_CA"), "fr");
    EXPECT_EQ(ov::baseLanguage("zh-Hans_CN"), "zh");
    EXPECT_EQ(ov::baseLanguage("fr"), "fr");
    EXPECT_EQ(ov::baseLanguage("_US"), "");
    EXPECT_EQ(ov::baseLanguage("-x"), "");
}

// The bot lists B before A and a-en before a-fr, the reverse of the order in which "greeting" and
// "A" name them, so a result tells which order was followed. "greeting" names A twice, "ghosts"
// names a string that does not exist, and D has only a German text.
class TextResolutionTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<const OVWMBot> bot = botmodel_test::bot(document(R"(
        "abTestingStrings": [
            {"id": "greeting", "localizedStringIds": ["A", "B", "A"]},
            {"id": "empty", "localizedStringIds": []},
            {"id": "ghosts", "localizedStringIds": ["nobody"]},
            {"id": "germanOnly", "localizedStringIds": ["D"]}],
        "localizedStrings": [
            {"id": "B", "stringTranslationIds": ["b-en"]},
            {"id": "A", "stringTranslationIds": ["a-fr", "a-en"]},
            {"id": "D", "stringTranslationIds": ["d-de"]}],
        "stringTranslations": [
            {"id": "a-en", "languageCode": "en", "text": "Hello"},
            {"id": "a-fr", "languageCode": "fr", "text": "Salut"},
            {"id": "b-en", "languageCode": "en", "text": "Hi"},
            {"id": "d-de", "languageCode": "de", "text": "Hallo"}])"));
};

// The draws 0, 1, 1 pick B, A, A. B has only English, so "fr_FR" falls back to "Hi"; A has French
// for "fr_FR", and for "de" it falls back to "Hello".
TEST_F(TextResolutionTest, drawnVariantGivesItsIdAndText) {
    // Candidates come in the order of the bot's variants: B, then A.
    pf::RandomSource::setCurrent(
        std::make_shared<pf::test::ScriptedRandomSource>(std::vector<std::uint32_t>{0, 1, 1}));
    const OVWMABTestingString& greeting = *bot->getABTestingString("greeting");
    EXPECT_EQ(greeting.text("fr_FR", "en", *bot), (OVWMABTestingString::ResolvedText{"B", "Hi"}));
    EXPECT_EQ(greeting.text("fr_FR", "en", *bot), (OVWMABTestingString::ResolvedText{"A", "Salut"}));
    EXPECT_EQ(greeting.text("de", "en", *bot), (OVWMABTestingString::ResolvedText{"A", "Hello"}));
}

TEST_F(TextResolutionTest, setWithoutVariantsGivesNothingWithoutDrawing) {
    auto script = std::make_shared<pf::test::ScriptedRandomSource>(std::vector<std::uint32_t>{});
    pf::RandomSource::setCurrent(script);
    EXPECT_FALSE(bot->getABTestingString("empty")->text("en", "en", *bot));
    EXPECT_FALSE(bot->getABTestingString("ghosts")->text("en", "en", *bot));
    // A count of zero shows that both sets were given up before the random source was asked.
    EXPECT_EQ(script->drawn(), 0u);
}

// D is the only candidate and its "de" text fits neither "fr_FR" nor the default "en", so the
// whole set gives nothing.
TEST_F(TextResolutionTest, drawnVariantWithoutTranslationGivesNothingForTheSet) {
    pf::RandomSource::setCurrent(
        std::make_shared<pf::test::ScriptedRandomSource>(std::vector<std::uint32_t>{0}));
    EXPECT_FALSE(bot->getABTestingString("germanOnly")->text("fr_FR", "en", *bot));
}

// With equal chances each variant gets about 2000 of the 4000 draws, and 200 either way is
// allowed. Were A counted twice, it would get about 2667 and B about 1333, both far outside. The
// fixed seed makes the run repeatable.
TEST_F(TextResolutionTest, variantNamedTwiceIsNotFavoured) {
    pf::RandomSource::setCurrent(std::make_shared<pf::test::SeededRandomSource>(2024));
    const OVWMABTestingString& greeting = *bot->getABTestingString("greeting");
    std::map<std::string, int> counts;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        // The result can be dereferenced because both A and B have an English text.
        counts[greeting.text("en", "en", *bot)->localizedStringId]++;
    }
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_NEAR(counts["A"], draws / 2, draws / 20);
    EXPECT_NEAR(counts["B"], draws / 2, draws / 20);
}

TEST_F(TextResolutionTest, variantResolvesInTheOrderOfTheBotsTranslations) {
    // "A" lists a-fr before a-en, but the bot holds a-en first; both match "_US" (empty base),
    // so the last one in the bot's order, a-fr, wins.
    EXPECT_EQ(bot->getLocalizedString("A")->text("_US", "en", *bot), "Salut");
    EXPECT_EQ(bot->getLocalizedString("D")->text("fr", "en", *bot), std::nullopt);
}
