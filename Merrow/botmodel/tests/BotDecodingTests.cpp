/*
 * Checks how bot documents are decoded: which fields are read, which faults refuse the whole
 * document, which variations are accepted, and how stops and limits end the work. Most cases start
 * from one fixture holding every element kind. mutated() changes a single member of it, and the
 * result goes to OVWMBot::decodeValue(). Tests about the text itself, such as repeated members,
 * stops, size and depth, go through OVWMBot::decode(), because they concern the parse as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/botmodel/tests/BotFixtures.hpp"
#include "platform/runtime/Json.hpp"

using botmodel_test::fixtureText;

namespace {

// Each call parses the fixture again, so a caller may change its copy freely. If the parse fails,
// the test is marked as failed and a default value is returned so that the helper can still
// finish.
pf::Value fixtureValue() {
    auto parsed = pf::parseJson(fixtureText("every_element.json"));
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? parsed.value() : pf::Value();
}

// Follows `path` (member names, or array indices written as digits) from `root`.
pf::Value& at(pf::Value& root, const std::vector<std::string>& path) {
    // The pointer moves down one level per step. The reference returned at the end lies inside
    // `root`, so it is usable only while `root` lives and that part of it stays in place.
    pf::Value* node = &root;
    for (const std::string& step : path) {
        if (pf::Array* array = node->asArray()) {
            node = &array->at(std::stoul(step));
        } else {
            node = &(*node)[step];
        }
    }
    return *node;
}

// The fixture with the member at `path` replaced by `json`, or removed when `json` is empty.
pf::Value mutated(std::vector<std::string> path, const std::string& json) {
    pf::Value root = fixtureValue();
    // The walk stops at the parent, because removing or replacing a member is done through its
    // container. For {"nodes", "1", "sequence"} the parent is the second node and the last step is
    // "sequence".
    const std::string last = path.back();
    path.pop_back();
    pf::Value& parent = at(root, path);
    // An empty string means removal, whereas the text "null" stores a JSON null. Removal works
    // only when the parent is an object, since the result of asObject() is used without a check.
    if (json.empty()) {
        parent.asObject()->erase(last);
    } else if (pf::Array* array = parent.asArray()) {
        // Fragments are allowed because many replacements are bare values such as 5, "null" or a
        // quoted string, not whole objects or arrays. The text must be valid JSON: its value is
        // taken without a check.
        array->at(std::stoul(last)) = pf::parseJson(json, {.allowFragments = true}).value();
    } else {
        // Indexing by a name that is not there adds the member, which the cases with unknown keys
        // rely on.
        parent[last] = pf::parseJson(json, {.allowFragments = true}).value();
    }
    return root;
}

}  // namespace

TEST(BotDecoding, fixtureOfEveryElementKindDecodesEveryField) {
    auto decoded = OVWMBot::decode(fixtureText("every_element.json"));
    ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription;
    const OVWMBot& bot = *decoded.value();

    EXPECT_EQ(bot.id, "build-7f3a");
    EXPECT_EQ(bot.uuid, "welcome-bot");
    EXPECT_EQ(bot.name, "Welcome");
    EXPECT_EQ(bot.build, 12);
    EXPECT_EQ(bot.majorVersion, 2);
    EXPECT_EQ(bot.apiVersion, 3);
    EXPECT_EQ(bot.isAbActivated, true);
    EXPECT_EQ(bot.defaultLanguageCode, "en");
    EXPECT_EQ(bot.avatarUrl, "https://bots.example.com/avatar.png");
    EXPECT_EQ(bot.comment, "Fixture holding every element kind");

    // The size checks are fatal assertions, so the test ends before it indexes a list that is
    // shorter than expected.
    ASSERT_EQ(bot.nodes.size(), 3u);
    const OVWMNode& start = bot.nodes[0];
    EXPECT_EQ(start.id, "n-start");
    EXPECT_EQ(start.sequence, 0.0f);
    EXPECT_EQ(start.messageId, "m-age");
    EXPECT_EQ(start.inputId, "i-age");
    EXPECT_EQ(start.ruleIds, (std::vector<std::string>{"r-adult", "r-minor"}));
    EXPECT_EQ(start.defaultNextNodeId, "n-end");
    EXPECT_EQ(start.reportingId, "rep-1");
    EXPECT_EQ(start.asyncTaskId, "task-profile");
    // Members the fixture leaves out of this node stay without a value; no default is put in their
    // place.
    EXPECT_FALSE(start.endType);
    EXPECT_FALSE(start.showEndButton);
    EXPECT_FALSE(start.nextBotUuid);
    // 1.5 has an exact binary form, so comparing floats for equality is sound here.
    EXPECT_EQ(bot.nodes[1].sequence, 1.5f);
    EXPECT_FALSE(bot.nodes[1].messageId);
    const OVWMNode& end = bot.nodes[2];
    EXPECT_EQ(end.endType, "completed");
    EXPECT_EQ(end.showEndButton, true);
    EXPECT_EQ(end.nextBotUuid, "follow-up-bot");
    EXPECT_FALSE(end.ruleIds);

    ASSERT_EQ(bot.messages.size(), 2u);
    EXPECT_EQ(bot.messages[0].textId, "ab-age");
    EXPECT_EQ(bot.messages[0].type, "text");
    EXPECT_EQ(bot.messages[0].backgroundAnimation, "confetti");
    EXPECT_EQ(bot.messages[0].foregroundAnimation, "bubble");
    EXPECT_FALSE(bot.messages[1].backgroundAnimation);

    ASSERT_EQ(bot.abTestingStrings.size(), 3u);
    EXPECT_EQ(bot.abTestingStrings[0].localizedStringIds, (std::vector<std::string>{"ls-age-a", "ls-age-b"}));

    ASSERT_EQ(bot.rules.size(), 3u);
    EXPECT_EQ(bot.rules[1].id, "r-minor");
    // Priorities are signed. This rule stands second in the document but comes before any rule of
    // higher priority when a node's rules are tried.
    EXPECT_EQ(bot.rules[1].priority, -2);
    EXPECT_EQ(bot.rules[1].nextNodeId, "n-end");
    ASSERT_EQ(bot.rules[1].conditions.size(), 1u);
    const OVWMCondition& condition = bot.rules[1].conditions[0];
    EXPECT_EQ(condition.attribute, "age");
    EXPECT_EQ(condition.operator_, "lessThan");
    // The value is JSON held inside a string, and it is compared with its spacing: decoding keeps
    // the text as written and does not parse or reformat it.
    EXPECT_EQ(condition.value, R"({"value": 0})");
    EXPECT_EQ(condition.comparedAttribute, "minimumAge");
    EXPECT_TRUE(bot.rules[2].conditions.empty());

    ASSERT_EQ(bot.inputs.size(), 1u);
    const OVWMInput& input = bot.inputs[0];
    EXPECT_EQ(input.type, "customNumber");
    EXPECT_EQ(input.canSkip, false);
    EXPECT_EQ(input.usePrediction, true);
    EXPECT_EQ(input.contextKey, "age");
    EXPECT_EQ(input.placeholderId, "ab-age");
    EXPECT_EQ(input.params, R"({"min": 0, "max": 120, "step": 1, "unitId": "ls-years"})");
    EXPECT_EQ(input.gdprId, "ls-gdpr");
    ASSERT_TRUE(input.options);
    ASSERT_EQ(input.options->size(), 2u);
    EXPECT_EQ((*input.options)[0].imageUrl, "https://bots.example.com/yes.png");
    EXPECT_EQ((*input.options)[0].titleId, "ab-yes");
    EXPECT_EQ((*input.options)[0].subtitleId, "ab-bye");
    EXPECT_EQ((*input.options)[0].associatedValue, R"({"value": true})");
    EXPECT_FALSE((*input.options)[1].associatedValue);

    ASSERT_EQ(bot.localizedStrings.size(), 6u);
    // An empty list of translations is accepted; only a missing one is a fault, as the failure
    // table below shows.
    EXPECT_TRUE(bot.localizedStrings[5].stringTranslationIds.empty());
    ASSERT_EQ(bot.stringTranslations.size(), 6u);
    EXPECT_EQ(bot.stringTranslations[1].text, "Quel âge avez-vous ?");
    EXPECT_FALSE(bot.stringTranslations[5].languageCode);
}

// One change to the fixture that must make the decode fail. `name` only labels the output when a
// case does not behave as expected.
struct FailureCase {
    const char* name;
    std::vector<std::string> path;
    std::string json;  // empty: the member is removed
};

TEST(BotDecoding, anyFaultFailsTheWholeDocument) {
    // Numbers are tried just outside what a field can hold: 9223372036854775808 is 2^63, one more
    // than the largest signed 64-bit integer, and 1e39 fits a double but exceeds the largest
    // float, about 3.4e38. Several other cases write a value in a neighbouring type, such as "12"
    // for 12 or 1 for true, and show that nothing is converted.
    const std::vector<FailureCase> cases = {
        {"rules missing", {"rules"}, ""},
        {"nodes missing", {"nodes"}, ""},
        {"messages missing", {"messages"}, ""},
        {"abTestingStrings missing", {"abTestingStrings"}, ""},
        {"inputs missing", {"inputs"}, ""},
        {"localizedStrings missing", {"localizedStrings"}, ""},
        {"stringTranslations missing", {"stringTranslations"}, ""},
        {"rules null", {"rules"}, "null"},
        {"nodes an object", {"nodes"}, "{}"},
        {"build a string", {"build"}, R"("12")"},
        {"build with a fraction", {"build"}, "1.5"},
        {"build beyond 64 bits", {"build"}, "9223372036854775808"},
        {"build a boolean", {"build"}, "true"},
        {"isAbActivated the number 1", {"isAbActivated"}, "1"},
        {"isAbActivated the text true", {"isAbActivated"}, R"("true")"},
        {"name a number", {"name"}, "5"},
        {"node not an object", {"nodes", "1"}, R"("n-route")"},
        {"node without sequence", {"nodes", "1", "sequence"}, ""},
        {"sequence null", {"nodes", "1", "sequence"}, "null"},
        {"sequence a string", {"nodes", "1", "sequence"}, R"("1")"},
        {"sequence beyond a float", {"nodes", "1", "sequence"}, "1e39"},
        {"ruleIds holding a number", {"nodes", "0", "ruleIds"}, R"(["r-adult", 5])"},
        {"ruleIds a string", {"nodes", "0", "ruleIds"}, R"("r-adult")"},
        {"showEndButton a string", {"nodes", "2", "showEndButton"}, R"("yes")"},
        {"rule without priority", {"rules", "0", "priority"}, ""},
        {"priority with a fraction", {"rules", "0", "priority"}, "0.5"},
        {"rule without conditions", {"rules", "2", "conditions"}, ""},
        {"conditions an object", {"rules", "2", "conditions"}, "{}"},
        {"condition not an object", {"rules", "0", "conditions", "0"}, "[]"},
        {"condition value written as an object",
         {"rules", "0", "conditions", "0", "value"},
         R"({"value": 18})"},
        {"params written as an object", {"inputs", "0", "params"}, R"({"min": 0})"},
        {"canSkip the text true", {"inputs", "0", "canSkip"}, R"("true")"},
        {"usePrediction a number", {"inputs", "0", "usePrediction"}, "1"},
        {"options an object", {"inputs", "0", "options"}, "{}"},
        {"option not an object", {"inputs", "0", "options", "1"}, R"("yes")"},
        {"associatedValue written as an object",
         {"inputs", "0", "options", "0", "associatedValue"},
         R"({"value": 1})"},
        {"A/B set without localizedStringIds", {"abTestingStrings", "1", "localizedStringIds"}, ""},
        {"variant without stringTranslationIds", {"localizedStrings", "2", "stringTranslationIds"}, ""},
        {"translation text a number", {"stringTranslations", "0", "text"}, "7"},
    };
    for (const FailureCase& c : cases) {
        // Every case changes a fresh copy of the fixture, so one change cannot hide or cause the
        // failure of another.
        auto decoded = OVWMBot::decodeValue(mutated(c.path, c.json));
        EXPECT_FALSE(decoded.ok()) << c.name;
        if (!decoded.ok()) {
            // The mutated document is already a parsed value, so the fault must carry the decoding
            // domain, not that of the JSON parser.
            EXPECT_EQ(decoded.error().domain, pf::kDecodingErrorDomain) << c.name;
        }
    }
}

TEST(BotDecoding, faultMessageNamesTheElement) {
    auto decoded =
        OVWMBot::decodeValue(mutated({"rules", "0", "conditions", "0", "value"}, R"({"value": 18})"));
    ASSERT_FALSE(decoded.ok());
    // Only the path to the faulty element is looked for, so the wording around it may change
    // without breaking the test.
    EXPECT_NE(decoded.error().localizedDescription.find("rules[0]: conditions[0]"), std::string::npos)
        << decoded.error().localizedDescription;
}

TEST(BotDecoding, textThatIsNotABotDocumentFails) {
    // The list covers an empty text, texts cut off early, complete JSON whose root is not an
    // object, and a whole document followed by one stray character.
    const std::vector<std::string> texts = {
        "", "{", "[]", R"("bot")", "42", "null", "{\"nodes\": []", botmodel_test::document() + "x",
    };
    for (const std::string& text : texts) {
        EXPECT_FALSE(OVWMBot::decode(text).ok()) << text;
    }
}

// A document read by its identity alone (the bot library's lists) and decoded whole must name
// one build: one that names an identity member twice is refused, whichever the member, wherever
// the two stand, and the refusal names it. Other members, and members of the elements, keep
// their last value.
TEST(BotDecoding, aDocumentThatNamesAnIdentityMemberTwiceIsRefusedNamingIt) {
    // The members are written without braces because document() puts them into a complete bot
    // document.
    const std::string identity =
        R"("id": "weather-5", "uuid": "weather", "name": "Weather", "build": 5, "majorVersion": 1,
           "apiVersion": 3)";
    struct Case {
        std::string member;
        std::string first;  // the member's first value, written before the lists
    };
    // These are the first of the two values; the second comes from `identity`. For "majorVersion"
    // both are 1, and for "apiVersion" the first is null, so an equal or a null repeat is refused
    // just like a differing one.
    const std::vector<Case> cases = {
        {"id", R"("welcome-999")"}, {"uuid", R"("welcome")"}, {"name", R"("Welcome")"},
        {"build", "999"},           {"majorVersion", "1"},    {"apiVersion", "null"},
    };
    for (const Case& c : cases) {
        // substr(1) drops the opening brace of the generated document, so the extra member can be
        // put in front of the others. For "build" the text starts {"build": 999, and the
        // document's own build of 5 follows later.
        const std::string text =
            "{\"" + c.member + "\": " + c.first + ", " + botmodel_test::document(identity).substr(1);
        auto decoded = OVWMBot::decode(text);
        ASSERT_FALSE(decoded.ok()) << c.member;
        EXPECT_EQ(decoded.error().domain, pf::kJsonErrorDomain) << c.member;
        // A code of its own lets a caller tell a repeated identity member from other JSON errors.
        EXPECT_EQ(decoded.error().code, pf::kJsonRepeatedMemberCode) << c.member;
        EXPECT_EQ(decoded.error().localizedDescription,
                  OVWMBot::repeatedIdentityMemberError(c.member).localizedDescription);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the given words.
        EXPECT_EQ(decoded.error().localizedDescription.rfind(
                      "the bot document names its \"" + c.member + "\" twice: ", 0),
                  0u)
            << decoded.error().localizedDescription;
    }

    auto lastComment =
        OVWMBot::decode(botmodel_test::document(identity + R"(, "comment": "a", "comment": "b")"));
    ASSERT_TRUE(lastComment.ok()) << lastComment.error().localizedDescription;
    EXPECT_EQ(lastComment.value()->comment, "b");
    EXPECT_EQ(lastComment.value()->uuid, "weather");
    // The repeated "id" belongs to a node, while the root names its own "id" once. The check
    // therefore has to tell the root's members from those of nested elements.
    auto nodeIdTwice = OVWMBot::decode(R"({"nodes": [{"id": "a", "id": "b", "sequence": 1}], "messages": [],
            "abTestingStrings": [], "rules": [], "inputs": [], "localizedStrings": [],
            "stringTranslations": [], "id": "x-1", "uuid": "x", "build": 1})");
    ASSERT_TRUE(nodeIdTwice.ok()) << nodeIdTwice.error().localizedDescription;
    EXPECT_EQ(nodeIdTwice.value()->nodes[0].id, "b");
}

// The counterpart of FailureCase: a change after which the document must still decode. An empty
// `json` removes the member here too.
struct ToleratedCase {
    const char* name;
    std::vector<std::string> path;
    std::string json;
};

TEST(BotDecoding, toleratedVariationsStillDecode) {
    // Null counts as absent for the optional members tried here. "1e2" is accepted for an integer
    // because it is exactly 100, unlike the 1.5 in the failure table, and -9223372036854775808 is
    // -2^63, the smallest value a signed 64-bit integer holds.
    const std::vector<ToleratedCase> cases = {
        {"rules empty", {"rules"}, "[]"},
        {"build absent", {"build"}, ""},
        {"build null", {"build"}, "null"},
        {"isAbActivated null", {"isAbActivated"}, "null"},
        {"apiVersion absent", {"apiVersion"}, ""},
        {"unknown root key", {"colour"}, R"({"deep": [1, {"x": null}]})"},
        {"unknown node key", {"nodes", "0", "tags"}, R"(["a"])"},
        {"unknown condition key", {"rules", "0", "conditions", "0", "note"}, "3"},
        {"ruleIds null", {"nodes", "0", "ruleIds"}, "null"},
        {"options null", {"inputs", "0", "options"}, "null"},
        {"conditions empty", {"rules", "0", "conditions"}, "[]"},
        {"translation without languageCode", {"stringTranslations", "0", "languageCode"}, ""},
        {"build written with an exponent", {"build"}, "1e2"},
        {"priority at the 64-bit minimum", {"rules", "0", "priority"}, "-9223372036854775808"},
    };
    for (const ToleratedCase& c : cases) {
        auto decoded = OVWMBot::decodeValue(mutated(c.path, c.json));
        EXPECT_TRUE(decoded.ok()) << c.name << ": "
                                  << (decoded.ok() ? "" : decoded.error().localizedDescription);
    }
}

// The test above only asks whether such documents decode; this one looks at the resulting fields.
TEST(BotDecoding, toleratedValuesReadAsTheyMean) {
    auto noBuild = OVWMBot::decodeValue(mutated({"build"}, "null"));
    ASSERT_TRUE(noBuild.ok());
    EXPECT_FALSE(noBuild.value()->build);

    auto wholeSequence = OVWMBot::decodeValue(mutated({"nodes", "1", "sequence"}, "2"));
    ASSERT_TRUE(wholeSequence.ok());
    EXPECT_EQ(wholeSequence.value()->nodes[1].sequence, 2.0f);

    auto noRules = OVWMBot::decodeValue(mutated({"rules"}, "[]"));
    ASSERT_TRUE(noRules.ok());
    EXPECT_TRUE(noRules.value()->rules.empty());

    auto nullRuleIds = OVWMBot::decodeValue(mutated({"nodes", "0", "ruleIds"}, "null"));
    ASSERT_TRUE(nullRuleIds.ok());
    // A null list reads as no list, not as an empty one.
    EXPECT_FALSE(nullRuleIds.value()->nodes[0].ruleIds);

    // A number is rounded to the nearest float.
    auto fineSequence = OVWMBot::decodeValue(mutated({"nodes", "1", "sequence"}, "0.1"));
    ASSERT_TRUE(fineSequence.ok());
    // 0.1 has no exact binary form, but 0.1f is the float nearest to it, so a correctly rounded
    // value compares equal.
    EXPECT_EQ(fineSequence.value()->nodes[1].sequence, 0.1f);
}

TEST(BotDecoding, unknownKeysChangeNothing) {
    pf::Value plain = fixtureValue();
    // Unknown members are added at two levels, in a node here and at the root on the next line.
    // Equal encodings then show that neither reached the decoded bot.
    pf::Value decorated = mutated({"nodes", "2", "layout"}, R"({"x": 1})");
    decorated["translationsMeta"] = pf::Value(pf::Array{pf::Value(1)});
    auto a = OVWMBot::decodeValue(plain);
    auto b = OVWMBot::decodeValue(decorated);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.value()->encode(), b.value()->encode());
}

TEST(BotDecoding, encodedBotDecodesToTheSameBot) {
    auto decoded = OVWMBot::decode(fixtureText("every_element.json"));
    ASSERT_TRUE(decoded.ok());
    const pf::Value encoded = decoded.value()->encode();
    auto again = OVWMBot::decodeValue(encoded);
    ASSERT_TRUE(again.ok()) << again.error().localizedDescription;
    // The encoded values are compared, not the bots: a second trip through decode and encode must
    // give back the same value.
    EXPECT_EQ(again.value()->encode(), encoded);
    // Absent optional fields are left out; lists are always written.
    EXPECT_EQ(encoded.find("nodes")->asArray()->at(1).find("messageId"), nullptr);
    // This rule has no conditions in the fixture, so its list is empty and must be written all the
    // same, since decoding requires the member.
    EXPECT_NE(encoded.find("rules")->asArray()->at(2).find("conditions"), nullptr);
}

// A decode asked to stop stops at that point, in the parse or between the elements of the lists,
// and fails with the stop's code; one never asked to stop gives the bot or the fault it gives
// without being asked.
TEST(BotDecoding, aStopRequestedPartWayEndsTheDecodeThere) {
    const std::string text = fixtureText("every_element.json");
    std::size_t asked = 0;
    // Counts how often it is asked and never requests a stop, so the full number of checks can be
    // measured first.
    auto counting = [&asked] {
        ++asked;
        return false;
    };
    // The parse is measured under the limits the bot decode uses, so its count can be set against
    // that of the whole decode.
    pf::JsonLimits limits = OVWMBot::documentLimits();
    limits.stopRequested = counting;
    ASSERT_TRUE(pf::parseJson(text, limits).ok());
    const std::size_t inParse = asked;
    asked = 0;
    auto whole = OVWMBot::decode(text, counting);
    ASSERT_TRUE(whole.ok());
    const std::size_t inDecode = asked;
    // The parse's values, then each element of the seven lists, then once before the look-ups.
    ASSERT_GT(inDecode, inParse + 7);
    // The stops fall on the first question, halfway through the parse, on its last question, on
    // the first and third after it, and on the very last one of the decode.
    for (const std::size_t stopAt :
         {std::size_t{1}, inParse / 2, inParse, inParse + 1, inParse + 3, inDecode}) {
        asked = 0;
        // The test is >= and not ==, so once a stop is requested every later question gets the
        // same answer, including the extra one that tells a stop from a fault.
        auto stopped = OVWMBot::decode(text, [&asked, stopAt] { return ++asked >= stopAt; });
        ASSERT_FALSE(stopped.ok()) << stopAt;
        EXPECT_EQ(stopped.error().domain, pf::kJsonErrorDomain) << stopAt;
        EXPECT_EQ(stopped.error().code, pf::kJsonStoppedCode) << stopAt;
        // Asked again only to tell the stop from a fault.
        EXPECT_LE(asked, stopAt + 1) << stopAt;
    }

    auto never = [] { return false; };
    auto unasked = OVWMBot::decode(text, never);
    ASSERT_TRUE(unasked.ok());
    EXPECT_EQ(unasked.value()->encode(), whole.value()->encode());
    for (const auto& [path, json] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"nodes", "1", "sequence"}, R"("1")"},
             {{"rules", "0", "conditions", "0"}, "[]"},
             {{"stringTranslations", "0", "text"}, "7"}}) {
        // The changed value is written back to text because the decode that takes a stop callback
        // is called with text here.
        const std::string faulty = pf::writeJson(mutated(path, json)).value();
        auto with = OVWMBot::decode(faulty, never);
        auto without = OVWMBot::decode(faulty);
        // Both decodes must have failed before their errors can be read and compared.
        ASSERT_FALSE(with.ok() || without.ok()) << faulty;
        EXPECT_EQ(with.error().domain, without.error().domain);
        EXPECT_EQ(with.error().localizedDescription, without.error().localizedDescription);
    }
}

TEST(BotDecoding, plainBotHasEmptyListsAndNoFields) {
    const OVWMBot bot;
    EXPECT_FALSE(bot.id);
    EXPECT_TRUE(bot.nodes.empty());
    EXPECT_TRUE(bot.stringTranslations.empty());
    // A bot with no content still encodes its required lists as empty ones, which is why the
    // result decodes again.
    auto decoded = OVWMBot::decodeValue(bot.encode());
    EXPECT_TRUE(decoded.ok());
}

TEST(BotDecoding, outsideDocumentsAreBoundedInSizeAndDepth) {
    const pf::JsonLimits limits = OVWMBot::documentLimits();

    // The comment alone is as long as the whole limit, so the quotes and the other members push
    // the document over it.
    std::string oversized =
        botmodel_test::document(R"("comment": ")" + std::string(limits.maxBytes, 'x') + "\"");
    auto tooLarge = OVWMBot::decode(oversized);
    ASSERT_FALSE(tooLarge.ok());
    EXPECT_EQ(tooLarge.error().domain, pf::kJsonErrorDomain);

    const auto nested = [](std::size_t depth) {
        return botmodel_test::document(R"("extra": )" + std::string(depth, '[') + std::string(depth, ']'));
    };
    // The root object adds a level of its own: maxDepth - 2 arrays make maxDepth - 1 levels,
    // within the limit, while maxDepth + 1 arrays exceed it even without the root. The member's
    // name is unknown to the bot, so only its depth matters.
    EXPECT_TRUE(OVWMBot::decode(nested(limits.maxDepth - 2)).ok());
    auto tooDeep = OVWMBot::decode(nested(limits.maxDepth + 1));
    ASSERT_FALSE(tooDeep.ok());
    EXPECT_EQ(tooDeep.error().domain, pf::kJsonErrorDomain);
}
