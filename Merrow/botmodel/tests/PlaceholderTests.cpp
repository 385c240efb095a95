#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/botmodel/Placeholders.hpp"
#include "Merrow/botmodel/tests/BotFixtures.hpp"

using botmodel_test::bot;

namespace {

// A bot that asks a question of `type` under the context key "k", whose one option answers
// `value` and shows the title `title`, then writes `text`.
std::string choiceBot(const std::string& type, const std::string& value, const std::string& title,
                      const std::string& text) {
    return R"({"id": "pick-1", "uuid": "pick", "name": "Pick", "build": 1, "defaultLanguageCode": "en",
 "nodes": [{"id": "p1", "sequence": 1, "messageId": "m1", "inputId": "i1", "defaultNextNodeId": "p2"},
           {"id": "p2", "sequence": 2, "messageId": "m2"}],
 "messages": [{"id": "m1", "textId": "ab1", "type": "text"}, {"id": "m2", "textId": "ab2", "type": "text"}],
 "abTestingStrings": [{"id": "ab1", "localizedStringIds": ["ls1"]}, {"id": "ab2", "localizedStringIds": ["ls2"]},
                      {"id": "ab3", "localizedStringIds": ["ls3"]}],
 "rules": [],
 "inputs": [{"id": "i1", "type": ")" +
           type + R"(", "contextKey": "k",
             "options": [{"titleId": "ab3", "associatedValue": "{\"value\": \")" +
           value + R"(\"}"}]}],
 "localizedStrings": [{"id": "ls1", "stringTranslationIds": ["t1"]}, {"id": "ls2", "stringTranslationIds": ["t2"]},
                      {"id": "ls3", "stringTranslationIds": ["t3"]}],
 "stringTranslations": [{"id": "t1", "languageCode": "en", "text": "Pick one."},
                        {"id": "t2", "languageCode": "en", "text": ")" +
           text + R"("},
                        {"id": "t3", "languageCode": "en", "text": ")" +
           title + R"("}]
})";
}

// The warnings of `document` about a text cut at the bound.
std::vector<std::string> textBoundWarnings(const std::string& document) {
    std::vector<std::string> found;
    for (const std::string& warning : bot(document)->unsupportedValues()) {
        if (warning.find("a bot message holds at most") != std::string::npos) {
            found.push_back(warning);
        }
    }
    return found;
}

}  // namespace

// "<k.value>" reads the raw value of "k" when the context has it; every other placeholder reads
// the shown value of the entry its whole name names.
TEST(PlaceholderReading, namesTheEntryAndWhichValueItShows) {
    struct Case {
        std::string_view name;
        std::set<std::string_view> keys;
        std::optional<std::string_view> key;
        ov::PlaceholderValue value = ov::PlaceholderValue::shown;
    };
    const std::vector<Case> cases{
        {"k", {"k"}, "k", ov::PlaceholderValue::shown},
        {"k.value", {"k"}, "k", ov::PlaceholderValue::raw},
        {"k.value", {"k", "k.value"}, "k", ov::PlaceholderValue::raw},
        {"k.value", {"k.value"}, "k.value", ov::PlaceholderValue::shown},
        {".value", {"", ".value"}, ".value", ov::PlaceholderValue::shown},
        {"k", {"k.value"}, std::nullopt},
        {"k.value", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const auto reading =
            ov::placeholderReading(c.name, [&](std::string_view key) { return c.keys.count(key) != 0; });
        ASSERT_EQ(reading.has_value(), c.key.has_value());
        if (reading) {
            EXPECT_EQ(reading->key, *c.key);
            EXPECT_EQ(reading->value, c.value);
        }
    }
}

// Registration bounds a text by what each placeholder shows: "<k>" a choice's title, "<k.value>"
// its value; a yes or no answer shows its value either way.
TEST(PlaceholderReading, theTextBoundCountsWhatEachPlaceholderShows) {
    const std::string half(ov::kLongestFilledText / 2, 'h');
    const std::string cut =
        ", which the answers its placeholders name can fill to 1048577 bytes: a bot message "
        "holds at most 1048576, and the rest is cut";
    struct Case {
        const char* name;
        std::string document;
        bool warned;
    };
    const std::vector<Case> cases{
        {"a large value shown by its title", choiceBot("buttons", half, "Blue", "A<k><k>"), false},
        {"a large value named raw", choiceBot("buttons", half, "Blue", "A<k.value><k.value>"), true},
        {"a large title shown", choiceBot("buttons", "blue", half, "A<k><k>"), true},
        {"a large title named raw", choiceBot("list", "blue", half, "A<k.value><k.value>"), false},
        {"a large title once", choiceBot("tags", "blue", half, "A<k>"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto warnings = textBoundWarnings(c.document);
        if (!c.warned) {
            EXPECT_EQ(warnings, std::vector<std::string>{});
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_TRUE(warnings[0].ends_with(cut)) << warnings[0];
        }
    }
}
