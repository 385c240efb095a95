// The errors a host gets when it registers a bot file that cannot be played, or calls the entry
// point out of order: each says what is wrong and what to call, on one line. Also the warnings
// of a bot file that registers but plays otherwise than its author wrote it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/botmodel/Stringify.hpp"
#include "Merrow/engine/tests/EngineFixture.hpp"
#include "Merrow/engine/tests/LoggedWarnings.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/QuotedExcerpts.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/net/ScriptedTransport.hpp"
#include "platform/values/Url.hpp"

using namespace engine_test;

namespace {

// A playable bot "greeter": a text (n1), then a question asking a text (n2). Each case of
// the tables below replaces one piece of it.
std::string hostErrorBot(const std::string& uuid = "greeter", const std::string& firstNextNode = "n2",
                         const std::string& secondMessage = "m2", const std::string& secondText = "ab2") {
    return R"({
 "id": ")" +
           uuid + R"(-1", "uuid": ")" + uuid +
           R"(", "name": "Greeter", "build": 1, "majorVersion": 1, "apiVersion": 3,
 "defaultLanguageCode": "en",
 "nodes": [
  {"id": "n1", "sequence": 1, "messageId": "m1", "defaultNextNodeId": ")" +
           firstNextNode + R"("},
  {"id": "n2", "sequence": 2, "messageId": ")" +
           secondMessage + R"(", "inputId": "i2"}
 ],
 "messages": [{"id": "m1", "textId": "ab1", "type": "text"}, {"id": "m2", "textId": ")" +
           secondText +
           R"(", "type": "text"}],
 "abTestingStrings": [{"id": "ab1", "localizedStringIds": ["ls1"]}, {"id": "ab2", "localizedStringIds": ["ls2"]}],
 "rules": [],
 "inputs": [{"type": "text", "contextKey": "name", "id": "i2"}],
 "localizedStrings": [{"id": "ls1", "stringTranslationIds": ["t1"]}, {"id": "ls2", "stringTranslationIds": ["t2"]}],
 "stringTranslations": [{"id": "t1", "languageCode": "en", "text": "Hello."},
                        {"id": "t2", "languageCode": "en", "text": "What is your name?"}]
})";
}

// hostErrorBot() as a document, changed by `edit`.
std::string editedHostErrorBot(const std::function<void(pf::Value&)>& edit) {
    pf::Value document = pf::parseJson(hostErrorBot()).value();
    edit(document);
    return ov::stringify(*document.asObject()).value();
}

// Gives node n2 of hostErrorBot() the rule "r1": one condition on the answer "name", leading
// back to n1.
void addRule(pf::Value& document, const std::string& op, const std::string& value) {
    pf::Value condition = pf::Value::object();
    condition["attribute"] = "name";
    condition["operator"] = op;
    condition["value"] = value;
    pf::Value rule = pf::Value::object();
    rule["id"] = "r1";
    rule["priority"] = 0;
    rule["conditions"] = pf::Array{condition};
    rule["nextNodeId"] = "n1";
    document["rules"].push_back(rule);
    (*document["nodes"].asArray())[1]["ruleIds"] = pf::Array{pf::Value("r1")};
}

// The engine tests' set-up with a main bundle of bot files the test writes.
class HostErrorTest : public EngineTest {
protected:
    HostErrorTest() {
        folder = pf::Sandbox::current()->documents() / "host-bots";
        std::filesystem::create_directories(folder);
        pf::Bundle::setMain(pf::Bundle::fromDirectory("main", "com.example.host", folder));
    }

    void writeBot(const std::string& fileName, const std::string& text) {
        ASSERT_TRUE(pf::FileManager::writeAtomic(folder / fileName, text).ok());
    }

    // The error of creating a conversation of `botUuid` (none when it was created).
    std::optional<pf::Error> creationError(const std::string& botUuid) {
        std::optional<pf::Error> failure;
        bool called = false;
        manager()->createNewChatConversation(botUuid, std::nullopt, {},
                                             [&](std::optional<std::string>, std::optional<pf::Error> error) {
                                                 called = true;
                                                 failure = error;
                                             });
        EXPECT_TRUE(clock.runUntil([&] { return called; }));
        return failure;
    }

    std::filesystem::path folder;
};

struct HostErrorCase {
    const char* name;
    std::string file;
    std::string error;  // the whole message, or its start for a truncated file
};

TEST_F(HostErrorTest, aBotFileThatDoesNotDecodeIsRefusedWithTheDecodersMessage) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    const std::string good = hostErrorBot();
    std::string noNodes = good;
    noNodes.replace(noNodes.find("\"nodes\""), 7, "\"knots\"");
    std::string wrongType = good;
    wrongType.replace(wrongType.find("\"build\": 1"), 10, "\"build\": \"1\"");
    std::string nodeWrongType = good;
    nodeWrongType.replace(nodeWrongType.find("\"sequence\": 2"), 13, "\"sequence\": true");
    const std::vector<HostErrorCase> cases = {
        {"truncated", good.substr(0, good.size() / 2),
         "greeter.json is not a valid bot file: invalid JSON at byte 444: [json.exception.parse_error.101] "
         "parse error at line 9, column 38"},
        {"no nodes", noNodes, "greeter.json is not a valid bot file: missing required key \"nodes\""},
        {"build of the wrong type", wrongType,
         "greeter.json is not a valid bot file: \"build\": expected a whole number within 64 bits, found "
         "string"},
        {"a node's sequence of the wrong type", nodeWrongType,
         "greeter.json is not a valid bot file: nodes[1]: \"sequence\": expected a number within the range "
         "of a "
         "float, found boolean"},
        {"above the API version",
         std::string(good).replace(good.find("\"apiVersion\": 3"), 15, "\"apiVersion\": 4"),
         "greeter.json is not a valid bot file: The bot's API version 4 is above the current API version 3: "
         "the bot needs a newer version of this framework. "
         "Update the framework, or use a build of the bot made for API version 3 or lower."},
    };
    for (const HostErrorCase& c : cases) {
        writeBot("greeter.json", c.file);
        pf::test::DebugAssertionCapture assertions;
        auto registered = manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json"));
        ASSERT_FALSE(registered.ok()) << c.name;
        const std::string& text = registered.error().localizedDescription;
        EXPECT_EQ(text.rfind(c.error, 0), 0u) << c.name << ": " << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << c.name;
        EXPECT_EQ(text.find("compatible"), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(assertions.messages(), std::vector<std::string>{text}) << c.name;
        EXPECT_EQ(manager()->registeredBots().count("greeter"), 0u) << c.name;
        EXPECT_EQ(creationError("greeter")->localizedDescription,
                  "This bot uuid \"greeter\" is not registered: the host registers it with "
                  "OVManager::shared()->registerBot() before a conversation of it is created or restarted.")
            << c.name;
    }
}

TEST_F(HostErrorTest, aBotFileOfAnotherUuidIsRefused) {
    writeBot("greeter.json", hostErrorBot("welcomer"));
    pf::test::DebugAssertionCapture assertions;
    auto registered = manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json"));
    ASSERT_FALSE(registered.ok());
    EXPECT_EQ(registered.error().localizedDescription,
              "greeter.json holds the bot uuid \"welcomer\", not the registered uuid \"greeter\".");
    EXPECT_EQ(manager()->registeredBots().count("greeter"), 0u);
    EXPECT_EQ(manager()->getLastestBot("welcomer"), nullptr) << "nothing imported";
}

TEST_F(HostErrorTest, aBotFileThatNamesAMissingElementIsRefusedNamingIt) {
    const std::vector<HostErrorCase> cases = {
        {"next node", hostErrorBot("greeter", "n9"),
         "greeter.json is not a valid bot file: node \"n1\" names the next node \"n9\", which the bot does "
         "not have."
         " Add that element to the bot, or name one the bot has, then register the corrected file."},
        {"message", hostErrorBot("greeter", "n2", "m9"),
         "greeter.json is not a valid bot file: node \"n2\" names the message \"m9\", which the bot does "
         "not have."
         " Add that element to the bot, or name one the bot has, then register the corrected file."},
        {"text", hostErrorBot("greeter", "n2", "m2", "ab9"),
         "greeter.json is not a valid bot file: message \"m2\" names the text \"ab9\", which the bot does "
         "not have."
         " Add that element to the bot, or name one the bot has, then register the corrected file."},
    };
    for (const HostErrorCase& c : cases) {
        writeBot("greeter.json", c.file);
        pf::test::DebugAssertionCapture assertions;
        auto registered = manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json"));
        ASSERT_FALSE(registered.ok()) << c.name;
        EXPECT_EQ(registered.error().localizedDescription, c.error) << c.name;
        EXPECT_EQ(manager()->registeredBots().count("greeter"), 0u) << c.name;
    }
    writeBot("greeter.json", hostErrorBot());
    EXPECT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
}

// A bundled file is named by its file name alone: a missing one, or one named with a folder, is
// refused with the folder it was looked for in, and the name to give when it has a folder.
TEST_F(HostErrorTest, aMissingBotFileIsRefusedWithTheFolderLookedIn) {
    ASSERT_TRUE(pf::FileManager::createDirectories(folder / "sub").ok());
    writeBot("sub/greeter.json", hostErrorBot());
    const std::string inFolder = "in the main bundle's folder " + folder.string();
    const std::string withoutFolder =
        ", without a folder: the file is looked for in that folder and in the "
        "folders below it, so register it as greeter.json.";
    const std::pair<std::string, std::string> cases[] = {
        {"absent.json",
         "No file of that name is " + inFolder +
             " or in the folders below it: the name is that of a file in that folder, extension "
             "included."},
        {"sub/greeter.json", "The name is that of a file " + inFolder + withoutFolder},
        {"../host-bots/greeter.json", "The name is that of a file " + inFolder + withoutFolder},
        {folder.string() + "/sub/greeter.json", "The name is that of a file " + inFolder + withoutFolder},
    };
    for (const auto& [fileName, why] : cases) {
        pf::test::DebugAssertionCapture assertions;
        auto registered = manager()->registerBot("greeter", OVBotFetchingStrategy::offline(fileName));
        ASSERT_FALSE(registered.ok()) << fileName;
        const std::string error = "No bot found for the given file name: " + fileName + ". " + why;
        EXPECT_EQ(registered.error().localizedDescription, error);
        EXPECT_EQ(assertions.messages(), std::vector<std::string>{error});
        EXPECT_EQ(manager()->registeredBots().count("greeter"), 0u) << fileName;
    }
    // The name the error gives registers the file.
    EXPECT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());

    // A bot whose file has gone since its registration, with no copy in the library, is checked
    // against the same folder.
    manager()->registeredBots().insert_or_assign("ghost", OVBotFetchingStrategy::offline("ghost.json"));
    std::optional<pf::Error> checked;
    manager()->checkBotExistence("ghost", [&](std::optional<pf::Error> error) { checked = error; });
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(
        checked->localizedDescription,
        "No bot found for the given file name: ghost.json. No file of that name is " + inFolder +
            " or in the folders below it: the name is that of a file in that folder, extension included.");
}

// A main bundle kept in memory has no folder to look in: the error says where the file goes.
TEST_F(HostErrorTest, aMissingBotFileOfAMainBundleInMemoryNamesWhereTheFileGoes) {
    pf::Bundle::setMain(pf::Bundle::inMemory("main", "com.example.host"));
    const std::pair<std::string, std::string> cases[] = {
        {"absent.json",
         "The main bundle is kept in memory, without a folder, and holds no file of that name: add the file "
         "to it "
         "with addResourceFile(), or make it with pf::Bundle::fromDirectory() on the folder that holds the "
         "file."},
        {"sub/absent.json",
         "The name is that of a file of the main bundle, without a folder, so register it as absent.json."},
    };
    for (const auto& [fileName, why] : cases) {
        pf::test::DebugAssertionCapture assertions;
        auto registered = manager()->registerBot("greeter", OVBotFetchingStrategy::offline(fileName));
        ASSERT_FALSE(registered.ok()) << fileName;
        EXPECT_EQ(registered.error().localizedDescription,
                  "No bot found for the given file name: " + fileName + ". " + why);
    }
}

// A host that has not set its main bundle: the engine store alone.
class HostWithoutBundleTest : public pf::test::VirtualClockTest {
protected:
    HostWithoutBundleTest() {
        pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::inMemory(
            "host-error-tests", ov::workflowManagerVersion, ov::workflowManagerSchema()));
    }
};

TEST_F(HostWithoutBundleTest, registeringBeforeTheMainBundleIsSetNamesTheCall) {
    pf::test::DebugAssertionCapture assertions;
    auto registered = OVManager::shared()->registerBot("welcome", OVBotFetchingStrategy::online());
    ASSERT_FALSE(registered.ok());
    EXPECT_EQ(registered.error().localizedDescription,
              "The bot \"welcome\" cannot be registered before the main bundle is set: call "
              "pf::Bundle::setMain() first.");
    EXPECT_TRUE(OVManager::shared()->registeredBots().empty());
}

TEST_F(HostWithoutBundleTest, creatingBeforeTheMainBundleIsSetNamesTheCall) {
    ASSERT_TRUE(OVManager::shared()->initialize({}, false).ok());
    OVManager::shared()->registeredBots().insert_or_assign("welcome", OVBotFetchingStrategy::online());
    std::optional<pf::Error> failure;
    OVManager::shared()->createNewChatConversation(
        "welcome", std::nullopt, {},
        [&](std::optional<std::string>, std::optional<pf::Error> error) { failure = error; });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->localizedDescription,
              "The main bundle is not set: call pf::Bundle::setMain() before using conversations.");
    OVManager::shared()->stop();
}

TEST_F(HostErrorTest, creatingBeforeInitializeNamesTheCall) {
    writeBot("greeter.json", hostErrorBot());
    ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
    EXPECT_EQ(creationError("greeter")->localizedDescription,
              "The framework is not initialized: call OVManager::shared()->initialize() first.");
    EXPECT_EQ(store()->objects<OVChatConversation>().count(), 0u);
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    EXPECT_FALSE(creationError("greeter"));
}

TEST_F(HostErrorTest, creatingAfterStopNamesTheCall) {
    writeBot("greeter.json", hostErrorBot());
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
    manager()->stop();
    EXPECT_EQ(creationError("greeter")->localizedDescription,
              "The framework is stopped: call OVManager::shared()->start() first.");
    ASSERT_TRUE(manager()->start().ok());
    EXPECT_FALSE(creationError("greeter"));
}

TEST_F(HostErrorTest, runningAfterStopNamesTheCall) {
    writeBot("greeter.json", hostErrorBot());
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
    const std::string id = create("greeter");
    manager()->stop();
    std::optional<pf::Error> failure;
    manager()->runBotOnChatConversation(id, "greeter", {}, false,
                                        [&](std::optional<pf::Error> error) { failure = error; });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->localizedDescription,
              "The framework is stopped: call OVManager::shared()->start() first.");
}

// The parts of hostErrorBot() that the cases below edit.
pf::Value& nodeAt(pf::Value& document, std::size_t index) {
    return (*document["nodes"].asArray())[index];
}

pf::Value& greeterInput(pf::Value& document) {
    return (*document["inputs"].asArray())[0];
}

pf::Value& ruleCondition(pf::Value& document) {
    return (*(*document["rules"].asArray())[0]["conditions"].asArray())[0];
}

void eraseMember(pf::Value& object, const char* key) {
    object.asObject()->erase(key);
}

// n2 asks nothing and leads back to n1: the two nodes send their texts for ever.
void loopWithoutQuestion(pf::Value& document) {
    nodeAt(document, 1)["defaultNextNodeId"] = "n1";
    eraseMember(nodeAt(document, 1), "inputId");
}

// Adds the node `id` at `sequence`, carrying nothing, to hostErrorBot(); gives its index.
std::size_t addNode(pf::Value& document, const std::string& id, double sequence) {
    pf::Value node = pf::Value::object();
    node["id"] = id;
    node["sequence"] = sequence;
    document["nodes"].push_back(node);
    return document["nodes"].asArray()->size() - 1;
}

// Gives the node at `index` the rule `ruleId` to `next`: under the condition that the context
// holds "name", or under none.
void addRuleTo(pf::Value& document, std::size_t index, const std::string& ruleId, const std::string& next,
               bool conditional = true) {
    pf::Value rule = pf::Value::object();
    rule["id"] = ruleId;
    rule["priority"] = 0;
    rule["conditions"] = pf::Array{};
    if (conditional) {
        pf::Value condition = pf::Value::object();
        condition["attribute"] = "name";
        condition["operator"] = "exists";
        rule["conditions"].push_back(condition);
    }
    rule["nextNodeId"] = next;
    document["rules"].push_back(rule);
    pf::Value& node = nodeAt(document, index);
    if (!node.find("ruleIds")) {
        node["ruleIds"] = pf::Array{};
    }
    node["ruleIds"].push_back(pf::Value(ruleId));
}

// n1 leads to the node "p" at sequence 1.5, which has no message and carries what `carry`
// gives it; "p" names n2 as its next node when `leadsOn`.
std::function<void(pf::Value&)> passThrough(const std::function<void(pf::Value&)>& carry,
                                            bool leadsOn = true) {
    return [carry, leadsOn](pf::Value& document) {
        nodeAt(document, 0)["defaultNextNodeId"] = "p";
        const std::size_t p = addNode(document, "p", 1.5);
        if (leadsOn) {
            nodeAt(document, p)["defaultNextNodeId"] = "n2";
        }
        carry(nodeAt(document, p));
    };
}

// n1 leads to the rule-only nodes "r1" … "r<count>" at sequences 1.1, 1.2 …, each leading to
// the next by a conditional rule, the last back to "r1"; each also leads on to n2 by default.
void ruleOnlyLoop(pf::Value& document, int count) {
    nodeAt(document, 0)["defaultNextNodeId"] = "r1";
    for (int i = 1; i <= count; ++i) {
        const std::size_t node = addNode(document, "r" + std::to_string(i), 1 + i / 10.0);
        nodeAt(document, node)["defaultNextNodeId"] = "n2";
        addRuleTo(document, node, "to" + std::to_string(i), "r" + std::to_string(i == count ? 1 : i + 1));
    }
}

// The question i2 of hostErrorBot() as a "boolean" whose options answer `values` (JSON texts
// of the values; none: an option without "associatedValue").
void booleanWithValues(pf::Value& document, const std::vector<std::optional<std::string>>& values) {
    pf::Value options = pf::Value(pf::Array{});
    for (const auto& value : values) {
        pf::Value option = pf::Value::object();
        if (value) {
            option["associatedValue"] = R"({"value": )" + *value + "}";
        }
        options.push_back(option);
    }
    greeterInput(document)["type"] = "boolean";
    greeterInput(document)["options"] = options;
}

// The question i2 of hostErrorBot() as buttons whose options come from the host, on node n2,
// which also names the host task "refresh".
void hostTaskBesideHostOptions(pf::Value& document) {
    greeterInput(document)["type"] = "buttons";
    greeterInput(document)["params"] = R"({"isWithDynamicOptions": true})";
    nodeAt(document, 1)["asyncTaskId"] = "refresh";
}

// n1 leads to the rule-only node "r" (an unconditional rule on to n2), which names the host
// task "refresh".
void hostTaskOnARuleOnlyNode(pf::Value& document) {
    nodeAt(document, 0)["defaultNextNodeId"] = "r";
    const std::size_t r = addNode(document, "r", 1.5);
    addRuleTo(document, r, "on", "n2", false);
    nodeAt(document, r)["asyncTaskId"] = "refresh";
}

// The message m1 of hostErrorBot() as an image whose text is `text`.
void imageWithText(pf::Value& document, const std::string& text) {
    (*document["messages"].asArray())[0]["type"] = "image";
    (*document["stringTranslations"].asArray())[0]["text"] = text;
}

TEST_F(HostErrorTest, aBotFileThatPlaysOtherwiseThanWrittenRegistersWithAWarningNamingWhatAndWhere) {
    // Picture addresses are judged under the HTTP client's policy: this host loads plain http from
    // this machine.
    pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
    // The HTTP client's reason for refusing `address`, as a line gives it.
    auto holds = [](const std::string& address) {
        const auto refusal = pf::refusalOf(address, pf::HttpClient::shared()->policy());
        return refusal ? refusal->holds : std::string("(loaded)");
    };
    struct Case {
        const char* name;
        std::function<void(pf::Value&)> edit;
        std::vector<std::string> warnings;  // the whole lines, in order
    };
    auto messageType = [](const char* type) {
        return [type](pf::Value& document) { (*document["messages"].asArray())[0]["type"] = type; };
    };
    auto inputType = [](const char* type) {
        return [type](pf::Value& document) { greeterInput(document)["type"] = type; };
    };
    auto conditionValue = [](const char* value) {
        return [value](pf::Value& document) { addRule(document, "equal", value); };
    };
    auto withoutInCondition = [](const char* key, const char* op = "equal") {
        return [key, op](pf::Value& document) {
            addRule(document, op, R"({"value": "Ann"})");
            eraseMember(ruleCondition(document), key);
        };
    };
    // The question i2 as buttons whose one option has `associatedValue` (none: no such member).
    auto option = [](std::optional<std::string> associatedValue) {
        return [associatedValue](pf::Value& document) {
            pf::Value choice = pf::Value::object();
            if (associatedValue) {
                choice["associatedValue"] = *associatedValue;
            }
            greeterInput(document)["type"] = "buttons";
            greeterInput(document)["options"] = pf::Array{choice};
        };
    };
    auto params = [](const char* text) {
        return [text](pf::Value& document) { greeterInput(document)["params"] = text; };
    };
    const std::string noOperand = ": the condition finds no value to compare with.";
    const std::string knownOperators =
        " The operators it knows are equal, notEqual, greaterThan, greaterThanOrEqualTo, lessThan, "
        "lessThanOrEqualTo, exists, doesNotExist, matchesRegex, doesNotMatchRegex, in, notIn, contains, "
        "doesNotContain, containsOneOf and doesNotContainOneOf.";
    const std::string loopOfTheTwo =
        "greeter.json: the loop of nodes \"n1\", \"n2\" has no question that waits for an answer and no host "
        "task, the only steps that change what the rules see: once the bot goes round it, it goes round for "
        "ever.";
    const std::vector<Case> cases = {
        {"a sound rule", [](pf::Value& d) { addRule(d, "equal", R"({"value": "Ann"})"); }, {}},
        {"an operator the evaluator does not know",
         [](pf::Value& d) { addRule(d, "equals", R"({"value": "Ann"})"); },
         {"greeter.json: condition 1 of rule \"r1\" has the operator \"equals\", which the rule evaluator "
          "does not know: the condition never holds." +
          knownOperators}},
        {"an operator written in another case",
         [](pf::Value& d) { addRule(d, "Equal", R"({"value": "Ann"})"); },
         {"greeter.json: condition 1 of rule \"r1\" has the operator \"Equal\", which the rule evaluator "
          "does not know: the condition never holds." +
          knownOperators}},
        {"a pattern that is not valid, to match",
         [](pf::Value& d) { addRule(d, "matchesRegex", R"({"value": "(("})"); },
         {"greeter.json: condition 1 of rule \"r1\" has the pattern \"((\", which is not a valid regular "
          "expression: incorrectly nested parentheses (U_REGEX_MISMATCHED_PAREN) at character 3. It matches "
          "nothing, so the condition never holds."}},
        {"a pattern that is not valid, not to match",
         [](pf::Value& d) { addRule(d, "doesNotMatchRegex", R"({"value": "[ab"})"); },
         {"greeter.json: condition 1 of rule \"r1\" has the pattern \"[ab\", which is not a valid regular "
          "expression: a bracket expression without its closing bracket (U_REGEX_MISSING_CLOSE_BRACKET) at "
          "character 4. It matches nothing, so the condition holds for every saved text."}},
        {"a valid pattern",
         [](pf::Value& d) { addRule(d, "matchesRegex", R"({"value": "^(A|B)n+$"})"); },
         {}},
        {"a text like a broken pattern, compared equal",
         [](pf::Value& d) { addRule(d, "equal", R"({"value": "(("})"); },
         {}},
        {"a broken pattern that a compared attribute stands in for",
         [](pf::Value& d) {
             addRule(d, "matchesRegex", R"({"value": "(("})");
             ruleCondition(d)["comparedAttribute"] = "pattern";
         },
         {}},
        {"a condition value that is not JSON",
         conditionValue("{value: Ann}"),
         {"greeter.json: condition 1 of rule \"r1\" has the value \"{value: Ann}\", which is not JSON" +
          noOperand}},
        {"a condition value that is a bare number",
         conditionValue("18"),
         {"greeter.json: condition 1 of rule \"r1\" has the value \"18\", which is JSON but not an object "
          "with a \"value\" member" +
          noOperand}},
        {"a condition value that is an array",
         conditionValue("[18]"),
         {"greeter.json: condition 1 of rule \"r1\" has the value \"[18]\", which is JSON but not an object "
          "with a \"value\" member" +
          noOperand}},
        {"a condition value that is an object without \"value\"",
         conditionValue("{}"),
         {"greeter.json: condition 1 of rule \"r1\" has the value \"{}\", which is JSON but not an object "
          "with a \"value\" member" +
          noOperand}},
        {"a condition value holding null", conditionValue(R"({"value": null})"), {}},
        {"a condition without value",
         withoutInCondition("value"),
         {"greeter.json: condition 1 of rule \"r1\" has no \"value\"" + noOperand}},
        {"an existence condition without value", withoutInCondition("value", "exists"), {}},
        {"an existence condition whose value is not JSON",
         [](pf::Value& d) { addRule(d, "doesNotExist", "{value: Ann}"); },
         {}},
        {"a condition without attribute",
         withoutInCondition("attribute"),
         {"greeter.json: condition 1 of rule \"r1\" has no \"attribute\": the condition never holds."}},
        {"a condition without operator",
         withoutInCondition("operator"),
         {"greeter.json: condition 1 of rule \"r1\" has no \"operator\": the condition never holds."}},
        {"a message type of the vocabulary the chat does not show",
         messageType("gif"),
         {"greeter.json: message \"m1\" has the type \"gif\", which the chat does not show: its bubble reads "
          "\"??\"."}},
        {"a message type outside the vocabulary",
         messageType("video"),
         {"greeter.json: message \"m1\" has the type \"video\", which the chat does not show: its bubble "
          "reads \"??\"."}},
        {"a message without type",
         [](pf::Value& d) { eraseMember((*d["messages"].asArray())[1], "type"); },
         {"greeter.json: message \"m2\" has no \"type\": its bubble reads \"??\"."}},
        {"an image message whose text is not a web address",
         messageType("image"),
         {"greeter.json: message \"m1\" of type \"image\" has the text \"Hello.\", which is not a web "
          "address (http or https): its bubble shows the placeholder picture of an image that fails to "
          "load."}},
        {"an input type that differs from a kind only in case",
         inputType("Picture"),
         {"greeter.json: input \"i2\" has the type \"Picture\", which names no input kind or keyboard: "
          "it asks for plain text."}},
        {"an input kind", inputType("picture"), {}},
        {"a keyboard type", inputType("phoneNumber"), {}},
        {"an input without type",
         [](pf::Value& d) { eraseMember(greeterInput(d), "type"); },
         {"greeter.json: input \"i2\" has no \"type\": its message asks nothing and the bot goes on without "
          "waiting for an answer."}},
        {"params that are an object", params(R"({"min": 1})"), {}},
        {"params that are not JSON",
         params("min=1"),
         {"greeter.json: input \"i2\" has the params \"min=1\", which is not the JSON text of an object: "
          "every setting takes its default."}},
        {"params that are an array",
         params("[1]"),
         {"greeter.json: input \"i2\" has the params \"[1]\", which is not the JSON text of an object: "
          "every setting takes its default."}},
        {"an option with a value", option(R"({"value": "blue"})"), {}},
        {"an option whose value is not JSON",
         option("blue"),
         {"greeter.json: option 1 of input \"i2\" has the associatedValue \"blue\", which is not the JSON "
          "text of an object with a \"value\" member: choosing it answers no value."}},
        {"an option whose value is an object without \"value\"",
         option("{}"),
         {"greeter.json: option 1 of input \"i2\" has the associatedValue \"{}\", which is not the JSON "
          "text of an object with a \"value\" member: choosing it answers no value."}},
        {"an option without associatedValue",
         option(std::nullopt),
         {"greeter.json: option 1 of input \"i2\" has no \"associatedValue\": choosing it answers no "
          "value."}},
        {"a node without id after the first",
         [](pf::Value& d) {
             pf::Value extra = pf::Value::object();
             extra["sequence"] = 2.5;
             extra["messageId"] = "m1";
             d["nodes"].push_back(extra);
         },
         {"greeter.json: node at sequence 2.5 has no \"id\": no rule or node can lead to it."}},
        {"a first node without id",
         [](pf::Value& d) { eraseMember(nodeAt(d, 0), "id"); },
         {"greeter.json: node at sequence 1 has no \"id\": it is the first node, and a conversation of the "
          "bot starts with no message."}},
        {"a loop of two messages", loopWithoutQuestion, {loopOfTheTwo}},
        {"a loop of a node to itself",
         [](pf::Value& d) { nodeAt(d, 0)["defaultNextNodeId"] = "n1"; },
         {"greeter.json: the loop of node \"n1\" has no question that waits for an answer and no host task, "
          "the only steps that change what the rules see: once the bot goes round it, it goes round for "
          "ever."}},
        {"a loop with a question", [](pf::Value& d) { nodeAt(d, 1)["defaultNextNodeId"] = "n1"; }, {}},
        {"a loop with a host task",
         [](pf::Value& d) {
             loopWithoutQuestion(d);
             nodeAt(d, 1)["asyncTaskId"] = "refresh";
         },
         {}},
        {"a loop whose question has no type",
         [](pf::Value& d) {
             nodeAt(d, 1)["defaultNextNodeId"] = "n1";
             eraseMember(greeterInput(d), "type");
         },
         {"greeter.json: input \"i2\" has no \"type\": its message asks nothing and the bot goes on without "
          "waiting for an answer.",
          loopOfTheTwo}},
        {"a loop left by a rule without conditions",
         [](pf::Value& d) {
             loopWithoutQuestion(d);
             addRule(d, "equal", R"({"value": "Ann"})");
             (*d["rules"].asArray())[0]["conditions"] = pf::Array{};
             (*d["rules"].asArray())[0]["nextNodeId"] = "n3";
             pf::Value end = pf::Value::object();
             end["id"] = "n3";
             end["sequence"] = 3;
             d["nodes"].push_back(end);
         },
         {}},
        {"a loop of eight nodes names six",
         [](pf::Value& d) {
             nodeAt(d, 1)["defaultNextNodeId"] = "n3";
             eraseMember(nodeAt(d, 1), "inputId");
             for (int i = 3; i <= 8; ++i) {
                 pf::Value next = pf::Value::object();
                 next["id"] = "n" + std::to_string(i);
                 next["sequence"] = i;
                 next["messageId"] = "m1";
                 next["defaultNextNodeId"] = i == 8 ? "n1" : "n" + std::to_string(i + 1);
                 d["nodes"].push_back(next);
             }
         },
         {"greeter.json: the loop of nodes \"n1\", \"n2\", \"n3\", \"n4\", \"n5\", \"n6\" and 2 more has no "
          "question that waits for an answer and no host task, the only steps that change what the rules "
          "see: once the bot goes round it, it goes round for ever."}},
        {"a menu that an \"else\" rule may leave at once",
         [](pf::Value& d) {
             nodeAt(d, 1)["defaultNextNodeId"] = "n1";
             eraseMember(greeterInput(d), "type");
             addNode(d, "n3", 3);
             addRuleTo(d, 1, "else", "n3");
         },
         {"greeter.json: input \"i2\" has no \"type\": its message asks nothing and the bot goes on without "
          "waiting for an answer.",
          loopOfTheTwo}},
        {"two conditions of one rule with the same mistake",
         [](pf::Value& d) {
             addRule(d, "equal", R"({"value": "Ann"})");
             pf::Value second = ruleCondition(d);
             (*d["rules"].asArray())[0]["conditions"].push_back(second);
             eraseMember(ruleCondition(d), "attribute");
             eraseMember((*(*d["rules"].asArray())[0]["conditions"].asArray())[1], "attribute");
         },
         {"greeter.json: condition 1 of rule \"r1\" has no \"attribute\": the condition never holds.",
          "greeter.json: condition 2 of rule \"r1\" has no \"attribute\": the condition never holds."}},
        // Nodes without a message.
        {"a pass-through node with only a next node",
         passThrough([](pf::Value&) {}),
         {"greeter.json: node \"p\" has no \"messageId\": a conversation that reaches it ends there, or goes "
          "on to the node's next bot, so its next node \"n2\" is never taken."}},
        {"a question without a message",
         [](pf::Value& d) { eraseMember(nodeAt(d, 1), "messageId"); },
         {"greeter.json: node \"n2\" has no \"messageId\": a conversation that reaches it ends there, or "
          "goes on to the node's next bot, so its input \"i2\" never asks."}},
        {"a host task without a message",
         passThrough([](pf::Value& p) { p["asyncTaskId"] = "refresh"; }, false),
         {"greeter.json: node \"p\" has no \"messageId\": a conversation that reaches it ends there, or goes "
          "on to the node's next bot, so its host task \"refresh\" never runs."}},
        {"a question with rules, a next node and a host task but no message",
         [](pf::Value& d) {
             eraseMember(nodeAt(d, 1), "messageId");
             nodeAt(d, 1)["defaultNextNodeId"] = "n1";
             nodeAt(d, 1)["asyncTaskId"] = "refresh";
             addRuleTo(d, 1, "again", "n1");
         },
         {"greeter.json: node \"n2\" has no \"messageId\": a conversation that reaches it ends there, or "
          "goes on to the node's next bot, so its input \"i2\" never asks, its rules are never tried, its "
          "next node \"n1\" is never taken and its host task \"refresh\" never runs."}},
        {"a node without id or message that leads on",
         [](pf::Value& d) {
             passThrough([](pf::Value&) {})(d);
             eraseMember(nodeAt(d, 2), "id");
             nodeAt(d, 0)["defaultNextNodeId"] = "n2";
         },
         {"greeter.json: node at sequence 1.5 has no \"id\": no rule or node can lead to it.",
          "greeter.json: node at sequence 1.5 has no \"messageId\": a conversation that reaches it ends "
          "there, or goes on to the node's next bot, so its next node \"n2\" is never taken."}},
        {"a node without message that only names the next bot",
         passThrough([](pf::Value& p) { p["nextBotUuid"] = "farewell"; }, false),
         {}},
        {"a node without message that carries nothing", passThrough([](pf::Value&) {}, false), {}},
        {"a node without message whose rule list is empty",
         passThrough([](pf::Value& p) { p["ruleIds"] = pf::Array{}; }, false),
         {}},
        {"a rule-only node",
         [](pf::Value& d) {
             ruleOnlyLoop(d, 1);
             (*d["rules"].asArray())[0]["nextNodeId"] = "n2";
         },
         {}},
        // Loops of rule-only nodes.
        {"a rule-only node that may lead back to itself",
         [](pf::Value& d) { ruleOnlyLoop(d, 1); },
         {"greeter.json: the rule-only node \"r1\" may lead back to itself: when the rules take that way "
          "round, the bot stops there and the conversation ends, or goes on to the next bot of the node it "
          "moved on from."}},
        {"two rule-only nodes that may lead round",
         [](pf::Value& d) { ruleOnlyLoop(d, 2); },
         {"greeter.json: the rule-only nodes \"r1\", \"r2\" may lead round to one another: when the rules "
          "take that way round, the bot stops there and the conversation ends, or goes on to the next bot of "
          "the node it moved on from."}},
        {"eight rule-only nodes name six",
         [](pf::Value& d) { ruleOnlyLoop(d, 8); },
         {"greeter.json: the rule-only nodes \"r1\", \"r2\", \"r3\", \"r4\", \"r5\", \"r6\" and 2 more "
          "may lead round to one another: when the rules take that way round, the bot stops there and the "
          "conversation ends, or goes on to the next bot of the node it moved on from."}},
        {"rule-only nodes whose way round a rule without conditions cuts off",
         [](pf::Value& d) {
             ruleOnlyLoop(d, 2);
             addRuleTo(d, 3, "out", "n2", false);
             (*d["rules"].asArray()).back()["priority"] = -1;
         },
         {}},
        // Host tasks that never run.
        {"a host task beside a question", [](pf::Value& d) { nodeAt(d, 1)["asyncTaskId"] = "refresh"; }, {}},
        {"a host task beside a question whose options come from the host",
         hostTaskBesideHostOptions,
         {"greeter.json: node \"n2\" names the host task \"refresh\", and its input \"i2\" takes its options "
          "from the host: its message asks the host for the options only, so the task never runs."}},
        {"a host task beside a question that would take its options from the host without a context key",
         [](pf::Value& d) {
             hostTaskBesideHostOptions(d);
             greeterInput(d)["options"] =
                 pf::Array{pf::Value(pf::Object{{"associatedValue", R"({"value": 1})"}})};
             eraseMember(greeterInput(d), "contextKey");
         },
         {"greeter.json: input \"i2\" has no \"contextKey\": its answer is saved under no name in the bot "
          "context, so no rule sees it and a placeholder meant for it stays as written."}},
        {"a host task on a rule-only node",
         hostTaskOnARuleOnlyNode,
         {"greeter.json: node \"r\" is rule-only (rules without a message or input) and names the host task "
          "\"refresh\": the bot passes through it without writing a message, so the task never runs."}},
        // Yes/no questions that are not.
        {"a boolean of true and false",
         [](pf::Value& d) {
             booleanWithValues(d, {"false", "true"});
         },
         {}},
        {"a boolean of three options",
         [](pf::Value& d) {
             booleanWithValues(d, {"true", "false", R"("maybe")"});
         },
         {"greeter.json: input \"i2\" of type \"boolean\" has options valued true, false and \"maybe\", not "
          "one valued true and one valued false: its question shows them as buttons, not as a yes or no."}},
        {"a boolean of two options valued true",
         [](pf::Value& d) {
             booleanWithValues(d, {"true", "true"});
         },
         {"greeter.json: input \"i2\" of type \"boolean\" has options valued true and true, not one valued "
          "true and one valued false: its question shows them as buttons, not as a yes or no."}},
        {"a boolean of text values",
         [](pf::Value& d) {
             booleanWithValues(d, {R"("yes")", R"("no")"});
         },
         {"greeter.json: input \"i2\" of type \"boolean\" has options valued \"yes\" and \"no\", not one "
          "valued true and one valued false: its question shows them as buttons, not as a yes or no."}},
        {"a boolean with an option without value",
         [](pf::Value& d) {
             booleanWithValues(d, {"true", std::nullopt});
         },
         {"greeter.json: option 2 of input \"i2\" has no \"associatedValue\": choosing it answers no value.",
          "greeter.json: input \"i2\" of type \"boolean\" has options valued true and none, not one valued "
          "true and one valued false: its question shows them as buttons, not as a yes or no."}},
        {"a boolean whose options come from the host",
         [](pf::Value& d) {
             booleanWithValues(d, {"true", "false", R"("maybe")"});
             greeterInput(d)["params"] = R"({"isWithDynamicOptions": true})";
         },
         {}},
        // Choices with nothing to choose.
        {"buttons without options",
         [](pf::Value& d) { greeterInput(d)["type"] = "buttons"; },
         {"greeter.json: input \"i2\" of type \"buttons\" has no options and its params do not ask the host "
          "for any (\"isWithDynamicOptions\": true): its question offers nothing to choose."}},
        {"a boolean with an empty option list",
         [](pf::Value& d) {
             greeterInput(d)["type"] = "boolean";
             greeterInput(d)["options"] = pf::Array{};
         },
         {"greeter.json: input \"i2\" of type \"boolean\" has no options and its params do not ask the host "
          "for any (\"isWithDynamicOptions\": true): its question offers nothing to choose."}},
        {"tags whose options come from the host",
         [](pf::Value& d) {
             greeterInput(d)["type"] = "tags";
             greeterInput(d)["params"] = R"({"isWithDynamicOptions": true})";
         },
         {}},
        {"a list whose options would come from the host but that has no context key",
         [](pf::Value& d) {
             greeterInput(d)["type"] = "list";
             greeterInput(d)["params"] = R"({"isWithDynamicOptions": true})";
             eraseMember(greeterInput(d), "contextKey");
         },
         {"greeter.json: input \"i2\" of type \"list\" has no options, and the host is never asked for any "
          "without a \"contextKey\": its question offers nothing to choose.",
          "greeter.json: input \"i2\" has no \"contextKey\": its answer is saved under no name in the bot "
          "context, so no rule sees it and a placeholder meant for it stays as written."}},
        {"a question without context key",
         [](pf::Value& d) { eraseMember(greeterInput(d), "contextKey"); },
         {"greeter.json: input \"i2\" has no \"contextKey\": its answer is saved under no name in the bot "
          "context, so no rule sees it and a placeholder meant for it stays as written."}},
        // Image messages.
        {"an image whose text is an address",
         [](pf::Value& d) { imageWithText(d, "https://example.com/cat.png"); },
         {}},
        {"an image whose address is a placeholder", [](pf::Value& d) { imageWithText(d, "<photo>"); }, {}},
        {"an image whose address is plain http",
         [](pf::Value& d) { imageWithText(d, "http://127.0.0.1/a.png"); },
         {}},
        {"an image whose address is plain http to a loopback host written in capitals",
         [](pf::Value& d) { imageWithText(d, "HTTP://localhost:8080/a.png"); },
         {}},
        {"an image whose address is plain http away from the machine",
         [](pf::Value& d) { imageWithText(d, "http://example.com/cat.png"); },
         {"greeter.json: message \"m1\" of type \"image\" has the text \"http://example.com/cat.png\" (plain "
          "http to another machine), which is not an https address: its bubble shows the placeholder picture "
          "of an image that fails to load, as the image loader loads plain http only from a loopback "
          "address, "
          "and only when the host allows it. Write it https://example.com/cat.png, with https."}},
        {"an image whose address only looks like a loopback one, a name the network resolves",
         [](pf::Value& d) { imageWithText(d, "http://127.0.0.1.example.com/cat.png"); },
         {"greeter.json: message \"m1\" of type \"image\" has the text "
          "\"http://127.0.0.1.example.com/cat.png\" (plain http to another machine), which is not an https "
          "address: its bubble shows the placeholder picture of an image that fails to load, as the image "
          "loader loads plain http only from a loopback address, and only when the host allows it. Write it "
          "https://127.0.0.1.example.com/cat.png, with https."}},
        {"an image whose address names a loopback host as its user, before another host",
         [](pf::Value& d) { imageWithText(d, "http://127.0.0.1@example.com/cat.png"); },
         {"greeter.json: message \"m1\" of type \"image\" has the text \"http://example.com/cat.png\" "
          "(shown without its user info, query and fragment) (plain http to another machine), which is not "
          "an "
          "https address: its bubble shows the placeholder picture of an image that fails to load, as the "
          "image loader loads plain http only from a loopback address, and only when the host allows it. "
          "Write it https://example.com/cat.png, with the user name and password it holds, with https."}},
        {"an image whose address readers would take to different hosts",
         [](pf::Value& d) { imageWithText(d, "https://cdn%2eevil.example/cat.png"); },
         {"greeter.json: message \"m1\" of type \"image\" has the text "
          "\"https://cdn%2eevil.example/cat.png\" (" +
          holds("https://cdn%2eevil.example/cat.png") +
          "), which is not an address that every reader takes to the same host: its "
          "bubble shows the placeholder picture of an image that fails to load, as the HTTP client loads no "
          "address that readers would take to different places. Write it without that."}},
        {"an image whose address writes this machine in a form the client does not take for it",
         [](pf::Value& d) { imageWithText(d, "http://0.0.0.0:8080/cat.png"); },
         {"greeter.json: message \"m1\" of type \"image\" has the text \"http://0.0.0.0:8080/cat.png\" (its "
          "host 0.0.0.0 is this machine written in a form that the HTTP client does not take for it: write "
          "it http://127.0.0.1:8080/cat.png), which is not an https address: its bubble shows the "
          "placeholder picture of an image that fails to load, as the image loader loads plain http only "
          "from a loopback address, and only when the host allows it."}},
        {"an image whose pre-signed address is plain http away from the machine",
         [](pf::Value& d) { imageWithText(d, "http://cdn.example.com/cat.png?X-Amz-Signature=SIGSECRET#f"); },
         {"greeter.json: message \"m1\" of type \"image\" has the text \"http://cdn.example.com/cat.png\" "
          "(shown without its user info, query and fragment) (plain http to another machine), which is not "
          "an "
          "https address: its bubble shows the placeholder picture of an image that fails to load, as the "
          "image loader loads plain http only from a loopback address, and only when the host allows it. "
          "Write it https://cdn.example.com/cat.png, with https."}},
        {"an image whose address with a query is not a web address",
         [](pf::Value& d) { imageWithText(d, "ftp://user:pw@files.example.com/cat.png?token=t"); },
         {"greeter.json: message \"m1\" of type \"image\" has the text \"ftp://files.example.com/cat.png\" "
          "(shown without its user info, query and fragment), which is not a web address (http or https): "
          "its bubble shows the placeholder picture of an image that fails to load."}},
        {"an image whose address is a file name",
         [](pf::Value& d) { imageWithText(d, "cat.png"); },
         {"greeter.json: message \"m1\" of type \"image\" has the text \"cat.png\", which is not a web "
          "address (http or https): its bubble shows the placeholder picture of an image that fails to "
          "load."}},
        {"an image with a text that is no address and one that is no web address",
         [](pf::Value& d) {
             imageWithText(d, "a cat");
             (*d["localizedStrings"].asArray())[0]["stringTranslationIds"].push_back(pf::Value("t2"));
             (*d["stringTranslations"].asArray())[1]["text"] = "mailto:cat@example.com";
         },
         {"greeter.json: message \"m1\" of type \"image\" has the text \"a cat\", which is not an address "
          "the image bubble can show: its bubble reads \"??\".",
          // Read as libcurl reads it, "mailto:cat@" is user info before a host.
          "greeter.json: message \"m1\" of type \"image\" has the text \"example.com\" (shown without its "
          "user info, query and fragment), which is not a web address (http or https): its bubble shows the "
          "placeholder picture of an image that fails to load."}},
        {"an image whose address with a password has a space",
         [](pf::Value& d) { imageWithText(d, "https://admin:SECRETPW@cdn.example.com/my cat.png?sig=S"); },
         {"greeter.json: message \"m1\" of type \"image\" has the text \"https://cdn.example.com/my "
          "cat.png\" "
          "(shown without its user info, query and fragment) (" +
          holds("https://admin:SECRETPW@cdn.example.com/my cat.png?sig=S") +
          "), which is not an address the image bubble can show: its bubble reads \"??\". Write it "
          "https://cdn.example.com/my%20cat.png (its query as before), with the user name and password it "
          "holds."}},
        {"an image whose address holds a backslash before its user info's end",
         [](pf::Value& d) { imageWithText(d, "https://cdn.example.com\\@evil.example/cat.png"); },
         {"greeter.json: message \"m1\" of type \"image\" has the text (not quoted: readers take what stands "
          "before its \"@\" for a user name and password or for its host, each their own way) (" +
          holds("https://cdn.example.com\\@evil.example/cat.png") +
          "), which is not an address the image bubble can show: its bubble reads \"??\". Write it without "
          "that."}},
        {"an avatar whose address has a space",
         [](pf::Value& d) { d["avatarUrl"] = "https://cdn.example.com/my pics/bot.png"; },
         {"greeter.json: the bot has the avatarUrl \"https://cdn.example.com/my pics/bot.png\" (" +
          holds("https://cdn.example.com/my pics/bot.png") +
          "), which is not an address the chat can show: its messages show no avatar. Write it "
          "https://cdn.example.com/my%20pics/bot.png."}},
        {"an image whose address with a password has a letter outside ASCII and one slash",
         [](pf::Value& d) { imageWithText(d, "https:/admin:SECRETPW@cdn.example.com/caf\xC3\xA9.png"); },
         {"greeter.json: message \"m1\" of type \"image\" has the text "
          "\"https:/cdn.example.com/caf\xC3\xA9.png\" "
          "(shown without its user info, query and fragment) (it cannot be read as an address: a host, and a "
          "port of 1 to 65535), which is not an address the image bubble can show: its bubble reads \"??\". "
          "Write it https://host/…, with a port of 1 to 65535 if it names one."}},
        {"an image whose text is not an address",
         [](pf::Value& d) { imageWithText(d, "a cat"); },
         {"greeter.json: message \"m1\" of type \"image\" has the text \"a cat\", which is not an address "
          "the image bubble can show: its bubble reads \"??\"."}},
        {"an image with two texts that are not addresses",
         [](pf::Value& d) {
             imageWithText(d, "");
             (*d["localizedStrings"].asArray())[0]["stringTranslationIds"].push_back(pf::Value("t2"));
         },
         {"greeter.json: message \"m1\" of type \"image\" has the text \"\" and 1 more that are not "
          "addresses "
          "the image bubble can show: its bubble reads \"??\" when it draws one of them."}},
        {"an image without text",
         [](pf::Value& d) {
             imageWithText(d, "https://example.com/cat.png");
             eraseMember((*d["messages"].asArray())[0], "textId");
         },
         {"greeter.json: message \"m1\" of type \"image\" has no \"textId\": its bubble reads \"??\"."}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Each case is a build of its own: a file whose build the library holds already is
        // warned of for that reason alone.
        writeBot("greeter.json", editedHostErrorBot([&](pf::Value& document) {
                     c.edit(document);
                     document["id"] = "greeter-" + std::to_string(i + 1);
                     document["build"] = static_cast<int>(i + 1);
                 }));
        pf::test::LogCapture logs;
        pf::test::DebugAssertionCapture assertions;
        EXPECT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok())
            << c.name;
        EXPECT_EQ(engine_test::warningsLogged(logs), c.warnings) << c.name;
        EXPECT_TRUE(assertions.messages().empty()) << c.name;
        EXPECT_EQ(manager()->getLastestBot("greeter")->build, static_cast<std::int64_t>(i + 1)) << c.name;
    }
}

TEST_F(HostErrorTest, aLoopThatNothingBreaksIsWarnedOfAndStillPlaysAsWritten) {
    writeBot("greeter.json", editedHostErrorBot(loopWithoutQuestion));
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    pf::test::LogCapture logs;
    ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
    ASSERT_EQ(engine_test::warningsLogged(logs).size(), 1u);
    EXPECT_NE(engine_test::warningsLogged(logs)[0].find("the loop of nodes \"n1\", \"n2\""),
              std::string::npos);

    const std::string id = create("greeter");
    auto messageCount = [&] { return conversation(id)->messages().count(); };
    ASSERT_TRUE(playUntil([&] { return messageCount() >= 10; }, 60));
    EXPECT_TRUE(conversation(id)->botRunning());
    const std::size_t before = messageCount();
    playUntil([] { return false; }, 30);
    EXPECT_GT(messageCount(), before) << "the loop goes on";
}

TEST_F(HostErrorTest, aHostTaskOnALoopChangesWhatItsRulesSee) {
    // n2 runs the host task "refresh"; a rule of n2 leaves the loop for n3 once the task has
    // put "done" into the context.
    writeBot("greeter.json", editedHostErrorBot([](pf::Value& document) {
                 loopWithoutQuestion(document);
                 nodeAt(document, 1)["asyncTaskId"] = "refresh";
                 addRule(document, "exists", "");
                 ruleCondition(document)["attribute"] = "done";
                 (*document["rules"].asArray())[0]["nextNodeId"] = "n3";
                 pf::Value end = pf::Value::object();
                 end["id"] = "n3";
                 end["sequence"] = 3;
                 document["nodes"].push_back(end);
             }));
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    pf::test::LogCapture logs;
    ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
    EXPECT_TRUE(engine_test::warningsLogged(logs).empty())
        << ::testing::PrintToString(engine_test::warningsLogged(logs));

    delegate->taskAnswer = OVWorkflowManagerAsyncTaskResponse::default_(
        std::vector<OVContextObject>{OVContextObject("done", pf::Value(true))});
    const std::string id = create("greeter");
    ASSERT_TRUE(playUntil([&] { return !conversation(id)->botRunning(); }, 60));
    EXPECT_EQ(conversation(id)->messages().count(), 2u) << "n1, then n2, whose task ends the loop";
    EXPECT_EQ(delegate->taskRequests, std::vector<std::string>{"refresh"});
}

// ---- The registration's warnings, played: each bot plays as its warning says ----

class PlayedWarningTest : public HostErrorTest {
protected:
    // Writes hostErrorBot() changed by `edit` as a build of its own, registers it and expects
    // one warning, holding `warned`.
    void registerWarned(const std::function<void(pf::Value&)>& edit, const std::string& warned) {
        ++m_build;
        writeBot("greeter.json", editedHostErrorBot([&](pf::Value& document) {
                     edit(document);
                     document["id"] = "greeter-" + std::to_string(m_build);
                     document["build"] = m_build;
                 }));
        pf::test::LogCapture logs;
        ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
        const auto warnings = engine_test::warningsLogged(logs);
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
        EXPECT_NE(warnings[0].find(warned), std::string::npos) << warnings[0];
    }

    // The texts the conversation's messages show, in order.
    std::vector<std::string> shownTexts(const std::string& id) {
        std::vector<std::string> texts;
        for (const auto& message : conversation(id)->messages().toVector()) {
            const OVMessageContent content = message->messageContent();
            const auto* text = content.as<OVMessageContent::Text>();
            texts.push_back(text ? text->text : "(not a text)");
        }
        return texts;
    }

    // Registers hostErrorBot() whose message m1 is an image with the text `text`, expecting one
    // warning holding `warned`, plays it until its question and gives the address that the image
    // message asks the image loader for.
    std::string playedImageAddress(const std::string& text, const std::string& warned) {
        registerWarned([&](pf::Value& d) { imageWithText(d, text); }, warned);
        const std::string id = create("greeter");
        EXPECT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 60));
        const OVMessageContent content = conversation(id)->messages().at(0)->messageContent();
        const auto* image = content.as<OVMessageContent::Image>();
        EXPECT_NE(image, nullptr) << "an address of any kind is an image to load";
        return image && image->image.url() ? image->image.url()->absoluteString() : std::string();
    }

    int m_build = 0;
};

TEST_F(PlayedWarningTest, aNodeWithoutAMessageEndsTheConversationBeforeWhatItCarries) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    struct Case {
        const char* name;
        std::function<void(pf::Value&)> edit;
        std::string warned;
    };
    const std::vector<Case> cases = {
        {"a pass-through node", passThrough([](pf::Value&) {}), "its next node \"n2\" is never taken"},
        {"a question without a message", [](pf::Value& d) { eraseMember(nodeAt(d, 1), "messageId"); },
         "its input \"i2\" never asks"},
        {"a host task without a message", passThrough([](pf::Value& p) { p["asyncTaskId"] = "refresh"; }),
         "its host task \"refresh\" never runs"},
    };
    for (const Case& c : cases) {
        registerWarned(c.edit, c.warned);
        const std::string id = create("greeter");
        ASSERT_TRUE(playUntil([&] { return !conversation(id)->botRunning(); }, 60)) << c.name;
        playUntil([] { return false; }, 10);
        EXPECT_EQ(shownTexts(id), std::vector<std::string>{"Hello."}) << c.name << ": n2 never plays";
        EXPECT_TRUE(delegate->taskRequests.empty()) << c.name;
    }
}

TEST_F(PlayedWarningTest, rulesLeadingRoundRuleOnlyNodesEndTheConversationWhereTheWalkComesRound) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    registerWarned(
        [](pf::Value& d) {
            ruleOnlyLoop(d, 2);
            // The rules hold in any context: the walk always goes round.
            for (pf::Value& rule : *d["rules"].asArray()) {
                rule["conditions"] = pf::Array{};
            }
        },
        "the rule-only nodes \"r1\", \"r2\" may lead round to one another");
    const std::string id = create("greeter");
    ASSERT_TRUE(playUntil([&] { return !conversation(id)->botRunning(); }, 60));
    EXPECT_EQ(shownTexts(id), std::vector<std::string>{"Hello."}) << "n2 never plays";
}

// Its conversation is over at once, as a host that waits for the end sees it, and no later
// start takes it up again.
TEST_F(PlayedWarningTest, aBotWhoseFirstNodeHasNoIdEndsItsConversationsWithNoMessage) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    registerWarned([](pf::Value& d) { eraseMember(nodeAt(d, 0), "id"); },
                   "it is the first node, and a conversation of the bot starts with no message");
    pf::test::LogCapture logs;
    const std::string id = create("greeter");
    ASSERT_TRUE(playUntil([&] { return !conversation(id)->botRunning(); }, 60));
    EXPECT_FALSE(conversation(id)->startNewBot());
    EXPECT_EQ(conversation(id)->messages().count(), 0u);
    manager()->stop();
    ASSERT_TRUE(manager()->start().ok());
    playUntil([] { return false; }, 30);
    EXPECT_FALSE(conversation(id)->botRunning());
    EXPECT_EQ(conversation(id)->messages().count(), 0u);
    EXPECT_TRUE(engine_test::warningsLogged(logs).empty())
        << ::testing::PrintToString(engine_test::warningsLogged(logs));
}

TEST_F(PlayedWarningTest, aChainOfTwentyThousandRuleOnlyNodesPlaysOnToTheNodeAfterIt) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    // n1 leads to r1 … r20000, each leading to the next by a rule without conditions, the last
    // to n2: the walk passes them all in one turn, without a call per node.
    constexpr int kChain = 20'000;
    writeBot("greeter.json", editedHostErrorBot([](pf::Value& d) {
                 nodeAt(d, 0)["defaultNextNodeId"] = "r1";
                 for (int i = 1; i <= kChain; ++i) {
                     const std::size_t node = addNode(d, "r" + std::to_string(i), 1.5);
                     addRuleTo(d, node, "to" + std::to_string(i),
                               i == kChain ? "n2" : "r" + std::to_string(i + 1), false);
                 }
             }));
    pf::test::LogCapture logs;
    ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
    EXPECT_TRUE(engine_test::warningsLogged(logs).empty())
        << ::testing::PrintToString(engine_test::warningsLogged(logs));
    const std::string id = create("greeter");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 60));
    EXPECT_EQ(shownTexts(id), (std::vector<std::string>{"Hello.", "What is your name?"}));
}

TEST_F(PlayedWarningTest, aChoiceWithoutOptionsOffersNothingToChooseAndWaits) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    for (const char* type : {"buttons", "boolean"}) {
        registerWarned([type](pf::Value& d) { greeterInput(d)["type"] = type; },
                       "has no options and its params do not ask the host for any");
        const std::string id = create("greeter");
        ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 60)) << type;
        auto choice = pendingQuestion(id)->inputChoice();
        ASSERT_NE(choice, nullptr) << type;
        EXPECT_EQ(choice->options().count(), 0u) << type;
        const OVMessageInputType offered = choice->messageInputType();
        if (std::string(type) == "boolean") {
            EXPECT_TRUE(offered.isNone()) << "no buttons to answer with";
        } else {
            // Buttons without a plain title among them are shown as a collection of cards.
            ASSERT_NE(offered.as<OVMessageInputType::CollectionView>(), nullptr);
            EXPECT_TRUE(offered.as<OVMessageInputType::CollectionView>()->content.empty());
        }
        playUntil([] { return false; }, 60);
        EXPECT_NE(pendingQuestion(id), nullptr) << type << ": the question still waits";
        EXPECT_EQ(conversation(id)->messages().count(), 2u) << type;
    }
}

TEST_F(PlayedWarningTest, anAnswerToAnInputWithoutContextKeyIsSavedUnderNoName) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    // n1 greets by the name; n2 asks it and leads back to n1.
    registerWarned(
        [](pf::Value& d) {
            eraseMember(greeterInput(d), "contextKey");
            (*d["stringTranslations"].asArray())[0]["text"] = "Hello <name>.";
            nodeAt(d, 1)["defaultNextNodeId"] = "n1";
        },
        "input \"i2\" has no \"contextKey\"");
    const std::string id = create("greeter");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 60));
    answer(id, OVMessageContent::text("Ann"));
    ASSERT_TRUE(playUntil(
        [&] { return pendingQuestion(id) != nullptr && conversation(id)->messages().count() == 5; }, 60));
    EXPECT_EQ(shownTexts(id)[3], "Hello <name>.");
    EXPECT_EQ(conversation(id)->botContextValue().count("name"), 0u);
}

TEST_F(PlayedWarningTest, anImageMessageWhoseTextIsNoAddressReadsQuestionMarks) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    registerWarned([](pf::Value& d) { imageWithText(d, "a cat"); }, "its bubble reads \"??\"");
    const std::string id = create("greeter");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 60));
    EXPECT_EQ(shownTexts(id)[0], "??");
}

// A bot author's picture whose file name has a space: the registration says the client's reason
// and what to write; the file written so registers without a warning, and its picture loads from
// the server.
TEST_F(PlayedWarningTest, aPictureWithASpaceInItsFileNameIsToldTheFormToWriteWhichThenLoads) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    pf::test::LoopbackServer pictures;
    pictures.server().set_keep_alive_max_count(1);
    pictures.server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("PICTURE", "image/png");
    });
    pictures.start();
    pf::HttpClient::shared()->setPolicy({.insecureLoopbackOrigins = {pictures.baseUrl()}});
    const std::string written = pictures.baseUrl() + "/my pics/cat.png";
    const auto refusal = pf::refusalOf(written, pf::HttpClient::shared()->policy());
    ASSERT_TRUE(refusal.has_value());

    const std::string form = pictures.baseUrl() + "/my%20pics/cat.png";
    registerWarned([&](pf::Value& d) { imageWithText(d, written); },
                   "(" + refusal->holds +
                       "), which is not an address the image bubble can show: its bubble reads "
                       "\"??\". Write it " +
                       form + ".");

    ++m_build;
    writeBot("greeter.json", editedHostErrorBot([&](pf::Value& document) {
                 imageWithText(document, form);
                 document["id"] = "greeter-" + std::to_string(m_build);
                 document["build"] = m_build;
             }));
    pf::test::LogCapture logs;
    ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
    EXPECT_TRUE(engine_test::warningsLogged(logs).empty()) << engine_test::warningsLogged(logs).front();
    const std::string id = create("greeter");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 60));
    const OVMessageContent content = conversation(id)->messages().at(0)->messageContent();
    const auto* image = content.as<OVMessageContent::Image>();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->image.url().has_value());
    EXPECT_EQ(image->image.url()->absoluteString(), form);

    std::optional<pf::HttpOutcome> outcome;
    pf::HttpRequest request;
    request.url = image->image.url()->absoluteString();
    pf::HttpClient::shared()->send(std::move(request), pf::mainExecutor(),
                                   [&](pf::HttpOutcome done) { outcome = std::move(done); });
    ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->ok()) << outcome->error().localizedDescription;
    EXPECT_EQ((*outcome)->body, "PICTURE");
    EXPECT_EQ(pictures.received().back().path, "/my pics/cat.png");
}

TEST_F(PlayedWarningTest, anImageMessageWhoseTextIsNoWebAddressAsksTheLoaderForAPictureItNeverLoads) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    const std::string address = playedImageAddress("cat.png", "its bubble shows the placeholder picture");
    EXPECT_EQ(address, "cat.png");
    EXPECT_FALSE(pf::Url::parse(address)->isHttpOrHttps()) << "the image loader loads web addresses only";
}

TEST_F(PlayedWarningTest, anImageMessageWithAPlainHttpAddressAwayFromTheMachineIsNeverLoaded) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    const std::string address =
        playedImageAddress("http://example.com/cat.png",
                           "its bubble shows the placeholder picture of an image that fails to load");
    EXPECT_EQ(address, "http://example.com/cat.png");
    // The image loader fetches through the HTTP client, whose policy refuses the address
    // before any request, whether or not the host allows plain http to loopback addresses.
    for (const bool loopbackAllowed : {false, true}) {
        auto transport = std::make_shared<pf::test::ScriptedTransport>();
        transport->answer(pf::HttpMethod::Get, "/cat.png", 200, "picture");
        pf::HttpClient client(transport);
        pf::HttpPolicy policy;
        policy.allowInsecureLoopback = loopbackAllowed;
        client.setPolicy(policy);
        std::optional<pf::HttpOutcome> outcome;
        client.send(pf::HttpRequest{pf::HttpMethod::Get, address}, pf::mainExecutor(),
                    [&](pf::HttpOutcome got) { outcome = std::move(got); });
        ASSERT_TRUE(playUntil([&] { return outcome.has_value(); }, 10));
        EXPECT_FALSE(outcome->ok()) << loopbackAllowed;
        EXPECT_TRUE(transport->requests().empty()) << loopbackAllowed;
    }
}

TEST_F(PlayedWarningTest, aHostTaskOnARuleOnlyNodeOrBesideOptionsFromTheHostIsNeverRun) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    delegate->optionsAnswer = OVWorkflowManagerDataSourceResponse::customInputOptions(
        {OVInputOption("Ann", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("ann"))});
    struct Case {
        const char* name;
        std::function<void(pf::Value&)> edit;
        std::string warned;
        std::vector<std::string> optionRequests;
    };
    const std::vector<Case> cases = {
        {"a rule-only node", hostTaskOnARuleOnlyNode, "is rule-only", {}},
        {"options from the host", hostTaskBesideHostOptions, "asks the host for the options only", {"name"}},
    };
    for (const Case& c : cases) {
        delegate->optionRequests.clear();
        registerWarned(c.edit, c.warned);
        const std::string id = create("greeter");
        ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 60)) << c.name;
        EXPECT_EQ(shownTexts(id), (std::vector<std::string>{"Hello.", "What is your name?"})) << c.name;
        EXPECT_EQ(delegate->optionRequests, c.optionRequests) << c.name;
        answer(id, sampleAnswer(*pendingQuestion(id)));
        ASSERT_TRUE(playUntil([&] { return !conversation(id)->botRunning(); }, 60)) << c.name;
        EXPECT_TRUE(delegate->taskRequests.empty()) << c.name;
    }
}

TEST_F(PlayedWarningTest, aBooleanWhoseOptionsAreNotAYesAndANoOffersThemAsButtons) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    registerWarned(
        [](pf::Value& d) {
            booleanWithValues(d, {"true", "false", R"("maybe")"});
            for (pf::Value& option : *greeterInput(d)["options"].asArray()) {
                option["titleId"] = "ab1";
            }
        },
        "its question shows them as buttons, not as a yes or no");
    const std::string id = create("greeter");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }, 60));
    auto choice = pendingQuestion(id)->inputChoice();
    ASSERT_NE(choice, nullptr);
    const OVMessageInputType offered = choice->messageInputType();
    ASSERT_NE(offered.as<OVMessageInputType::MultipleButton>(), nullptr) << "buttons, not a yes/no keyboard";
    const auto& buttons = offered.as<OVMessageInputType::MultipleButton>()->content;
    ASSERT_EQ(buttons.size(), 3u);
    // A button answers as the button keyboard does: the chosen option itself.
    answer(id, OVMessageContent::MultipleObject{{buttons[2]}});
    ASSERT_TRUE(playUntil([&] { return !conversation(id)->botRunning(); }, 60));
    const pf::Object context = conversation(id)->botContextValue();
    ASSERT_EQ(context.count("name"), 1u);
    EXPECT_EQ(context.at("name").find("value")->asArray()->at(0).asString(), "maybe");
}

// The bot file is outside data: an error or a warning quotes it as a short excerpt, escaped,
// on one line and in valid UTF-8, however long or odd the file's text.
TEST_F(HostErrorTest, errorsAndWarningsQuoteTheBotFileAsAShortValidExcerpt) {
    const std::string longText(100000, 'a');
    const std::string cut39 = std::string(39, 'a') + "…";
    auto withTranslation = [&](const std::string& text) {
        std::string file = hostErrorBot();
        return file.replace(file.find("Hello."), 6, text);
    };
    auto edited = [&](std::size_t build, const std::function<void(pf::Value&)>& edit) {
        return editedHostErrorBot([&](pf::Value& document) {
            edit(document);
            document["id"] = "greeter-" + std::to_string(build);
            document["build"] = static_cast<int>(build);
        });
    };
    struct Case {
        const char* name;
        std::string file;
        bool registers;
        std::string quoted;  // what the error or the warning shows of the file
        // The longest the text may be: a warning of an unknown operator lists the known ones after
        // the excerpt.
        std::size_t maxBytes = 300;
    };
    const std::vector<Case> cases = {
        {"a long text ending in a bad byte", withTranslation(longText + "\xFF"), false,
         "last read: '…" + std::string(35, 'a') + "\\xFF'"},
        {"a short text with a bad byte", withTranslation("Hel\xFFlo."), false, "last read: '\"Hel\\xFF'"},
        {"a long uuid", hostErrorBot(longText), false, "holds the bot uuid \"" + cut39 + "\", not"},
        {"a long missing node", hostErrorBot("greeter", longText), false,
         "names the next node \"" + cut39 + "\", which"},
        {"control characters in a missing message", hostErrorBot("greeter", "n2", "m\\n9\\u001b"), false,
         "names the message \"m\\n9\\u001B\", which"},
        {"a long operator", edited(1, [&](pf::Value& d) { addRule(d, longText, R"({"value": "Ann"})"); }),
         true, "has the operator \"" + cut39 + "\", which", 500},
        {"a long condition value with a line break",
         edited(2, [&](pf::Value& d) { addRule(d, "equal", "{value:\n" + longText); }), true,
         "has the value \"{value:\\n" + std::string(30, 'a') + "…\""},
        {"an input type with a control character",
         edited(3, [](pf::Value& d) { (*d["inputs"].asArray())[0]["type"] = "pic\x1Bture"; }), true,
         "has the type \"pic\\u001Bture\", which"},
    };
    for (const Case& c : cases) {
        writeBot("greeter.json", c.file);
        // No capture of the debug assertions: a refusal is then an error line of the log too.
        pf::test::LogCapture logs;
        auto registered = manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json"));
        ASSERT_EQ(registered.ok(), c.registers) << c.name;
        std::vector<std::string> texts = engine_test::warningsLogged(logs);
        ASSERT_EQ(texts.size(), 1u) << c.name;
        if (!registered.ok()) {
            texts.push_back(registered.error().localizedDescription);
        }
        for (const std::string& text : texts) {
            EXPECT_TRUE(pf::test::isShortLineQuoting(text, c.quoted, c.maxBytes)) << c.name;
        }
    }
}

TEST_F(HostErrorTest, anEditedBotFileWhoseBuildWasNotRaisedIsWarnedOfAndTheLibraryKeepsItsCopy) {
    auto translation = [&](const pf::Value& build, const char* text) {
        return editedHostErrorBot([&](pf::Value& document) {
            document["build"] = build;
            (*document["stringTranslations"].asArray())[0]["text"] = text;
        });
    };
    auto playedText = [&] {
        return manager()->getLastestBot("greeter")->stringTranslations[0].text.value_or("");
    };
    pf::test::LogCapture logs;
    writeBot("greeter.json", translation(1, "Hello."));
    ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
    ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
    EXPECT_TRUE(engine_test::warningsLogged(logs).empty()) << "the same file again";

    writeBot("greeter.json", translation(1, "Good morning."));
    ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
    EXPECT_EQ(
        engine_test::warningsLogged(logs),
        std::vector<std::string>{"greeter.json differs from the bot library's copy of build 1, which stays "
                                 "the one played: raise \"build\" in the file to replace it."});
    EXPECT_EQ(playedText(), "Hello.");

    // Build 2 keeps the id of build 1: it replaces it, and says that conversations move with it.
    logs.clear();
    writeBot("greeter.json", translation(2, "Good morning."));
    ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
    EXPECT_EQ(
        engine_test::warningsLogged(logs),
        std::vector<std::string>{
            "Build 2 of the bot \"greeter\" has the id \"greeter-1\" of its build 1: build 2 is played in "
            "its place from now on, and the conversations pinned to \"greeter-1\" move to build 2 (one that "
            "stands at a node build 2 does not have cannot go on). To keep each conversation on the build it "
            "started with, give each build an id of its own, as the sample bots do: \"<uuid>-<build>\" "
            "(here \"greeter-2\")."});
    EXPECT_EQ(playedText(), "Good morning.");
}

TEST_F(EngineTest, theSampleBotsRegisterWithoutAnyWarning) {
    pf::test::LogCapture logs;
    for (const char* uuid : {"welcome", "survey", "tour"}) {
        // Twice: registering a file the library holds already is no reason for a warning.
        for (int time = 0; time < 2; ++time) {
            EXPECT_TRUE(manager()
                            ->registerBot(uuid, OVBotFetchingStrategy::offline(std::string(uuid) + ".json"))
                            .ok());
        }
    }
    EXPECT_TRUE(engine_test::warningsLogged(logs).empty())
        << ::testing::PrintToString(engine_test::warningsLogged(logs));
    EXPECT_EQ(manager()->availableLatestBots().size(), 3u);
}

// The names a host passes (a bundled file's name, a conversation id) and the errors of the layers
// below, as OVManager's errors give them: each on one line, its control characters, bidi controls
// and line separators escaped, so that no name can end, colour or reorder the line a host logs.
TEST_F(HostErrorTest, namesInTheErrorsAreEscapedAsInEveryLine) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    // A file of that name that is no bot: its name and the decoder's error are on one line.
    const std::string notABot = "notabot\n\xE2\x80\xA8\x1B[2J.json";
    ASSERT_TRUE(pf::FileManager::writeAtomic(folder / notABot, "{").ok());
    const std::string inFolder = "in the main bundle's folder " + folder.string();

    struct Case {
        const char* what;
        std::function<std::optional<pf::Error>()> error;
        std::string expected;  // the whole text, or its start when it ends with "…"
    };
    const auto registering = [&](const std::string& fileName) {
        return [this, fileName]() -> std::optional<pf::Error> {
            pf::test::DebugAssertionCapture assertions;
            auto registered = manager()->registerBot("named", OVBotFetchingStrategy::offline(fileName));
            return registered.ok() ? std::nullopt : std::optional<pf::Error>(registered.error());
        };
    };
    const auto restarting = [&](const std::string& conversationId) {
        return [this, conversationId]() -> std::optional<pf::Error> {
            std::optional<pf::Error> failure;
            manager()->restartChatConversation(conversationId, std::nullopt, false, {}, false,
                                               [&](std::optional<pf::Error> error) { failure = error; });
            return failure;
        };
    };
    const std::vector<Case> cases{
        {"a missing file named with an escape sequence and a bidi override",
         registering("bot\x1B[31m\xE2\x80\xAE"
                     "nosj.exe"),
         "No bot found for the given file name: bot\\u001B[31m\\u202Enosj.exe. No file of that name is " +
             inFolder +
             " or in the folders below it: the name is that of a file in that folder, extension included."},
        {"a missing file named with a folder and a line break",
         registering("sub\xE2\x81\xA6/greeter\r\n.json"),
         "No bot found for the given file name: sub\\u2066/greeter\\r\\n.json. The name is that of a file " +
             inFolder +
             ", without a folder: the file is looked for in that folder and in the folders below it, so "
             "register it as greeter\\r\\n.json."},
        {"a file that is no bot", registering(notABot),
         "notabot\\n\\u2028\\u001B[2J.json is not a valid bot file: …"},
        {"a restart of a conversation id with control characters", restarting("c1\x1B[2J\xE2\x80\xA9\n"),
         "There are no chat conversation for the provided chat conversation id: c1\\u001B[2J\\u2029\\n."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = c.error();
        ASSERT_TRUE(error.has_value());
        const std::string& text = error->localizedDescription;
        if (c.expected.ends_with("…")) {
            const std::string start = c.expected.substr(0, c.expected.size() - std::string("…").size());
            EXPECT_EQ(text.substr(0, start.size()), start);
        } else {
            EXPECT_EQ(text, c.expected);
        }
        for (const char* raw :
             {"\n", "\r", "\x1B", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAE", "\xE2\x81\xA6"}) {
            EXPECT_EQ(text.find(raw), std::string::npos) << text;
        }
    }
}

}  // namespace
