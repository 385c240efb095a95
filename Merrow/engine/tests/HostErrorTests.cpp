// The errors a host gets when it registers a bot file that cannot be played, or calls the entry
// point out of order: each says what is wrong and what to call, on one line. Also the warnings
// of a bot file that registers but plays otherwise than its author wrote it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Merrow/botmodel/Stringify.hpp"
#include "Merrow/engine/tests/EngineFixture.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"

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

// The messages of the captured entries at warning level or above.
std::vector<std::string> warningsAndErrors(const pf::test::LogCapture& logs) {
    std::vector<std::string> found;
    for (const pf::LogEntry& entry : logs.entries()) {
        if (entry.level >= pf::LogLevel::Warning) {
            found.push_back(entry.message);
        }
    }
    return found;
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
         "parse "
         "error at line 9, column 38"},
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
         "greeter.json is not a valid bot file: The bot's API version 4 is above the current API version 3."},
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
                  "This bot uuid \"greeter\" is not registered.")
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
         "not have."},
        {"message", hostErrorBot("greeter", "n2", "m9"),
         "greeter.json is not a valid bot file: node \"n2\" names the message \"m9\", which the bot does "
         "not have."},
        {"text", hostErrorBot("greeter", "n2", "m2", "ab9"),
         "greeter.json is not a valid bot file: message \"m2\" names the text \"ab9\", which the bot does "
         "not have."},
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

TEST_F(HostErrorTest, aMissingBotFileIsRefused) {
    pf::test::DebugAssertionCapture assertions;
    auto registered = manager()->registerBot("greeter", OVBotFetchingStrategy::offline("absent.json"));
    ASSERT_FALSE(registered.ok());
    EXPECT_EQ(registered.error().localizedDescription, "No bot found for the given file name: absent.json.");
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

TEST_F(HostErrorTest, aBotFileThatPlaysOtherwiseThanWrittenRegistersWithAWarningNamingWhatAndWhere) {
    struct Case {
        const char* name;
        std::function<void(pf::Value&)> edit;
        std::string warning;  // empty: none
    };
    auto messageType = [](const char* type) {
        return [type](pf::Value& document) { (*document["messages"].asArray())[0]["type"] = type; };
    };
    auto inputType = [](const char* type) {
        return [type](pf::Value& document) { (*document["inputs"].asArray())[0]["type"] = type; };
    };
    const std::vector<Case> cases = {
        {"a sound rule", [](pf::Value& d) { addRule(d, "equal", R"({"value": "Ann"})"); }, ""},
        {"an operator the evaluator does not know",
         [](pf::Value& d) { addRule(d, "Equal", R"({"value": "Ann"})"); },
         "greeter.json: rule \"r1\" has the operator \"Equal\", which the rule evaluator does not know: the "
         "condition never holds."},
        {"a condition value that is not JSON", [](pf::Value& d) { addRule(d, "equal", "{value: Ann}"); },
         "greeter.json: rule \"r1\" has the condition value \"{value: Ann}\", which is not JSON: the "
         "condition finds no value to compare with."},
        {"a message type of the vocabulary the chat does not show", messageType("gif"),
         "greeter.json: message \"m1\" has the type \"gif\", which the chat does not show: its bubble reads "
         "\"??\"."},
        {"a message type outside the vocabulary", messageType("video"),
         "message \"m1\" has the type \"video\""},
        {"an image message", messageType("image"), ""},
        {"an input type that differs from a kind only in case", inputType("Picture"),
         "greeter.json: input \"i2\" has the type \"Picture\", which names no input kind or keyboard: "
         "it asks for plain text."},
        {"an input kind", inputType("picture"), ""},
        {"a keyboard type", inputType("phoneNumber"), ""},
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
        const std::vector<std::string> warnings = warningsAndErrors(logs);
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings.empty()) << c.name << ": " << ::testing::PrintToString(warnings);
        } else {
            ASSERT_EQ(warnings.size(), 1u) << c.name << ": " << ::testing::PrintToString(warnings);
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << c.name << ": " << warnings[0];
            EXPECT_EQ(warnings[0].find('\n'), std::string::npos) << c.name;
        }
        EXPECT_TRUE(assertions.messages().empty()) << c.name;
        EXPECT_EQ(manager()->getLastestBot("greeter")->build, static_cast<std::int64_t>(i + 1)) << c.name;
    }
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
         true, "has the operator \"" + cut39 + "\", which"},
        {"a long condition value with a line break",
         edited(2, [&](pf::Value& d) { addRule(d, "equal", "{value:\n" + longText); }), true,
         "has the condition value \"{value:\\n" + std::string(30, 'a') + "…\""},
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
        std::vector<std::string> texts = warningsAndErrors(logs);
        ASSERT_EQ(texts.size(), 1u) << c.name;
        if (!registered.ok()) {
            texts.push_back(registered.error().localizedDescription);
        }
        for (const std::string& text : texts) {
            EXPECT_TRUE(pf::isValidUtf8(text)) << c.name;
            EXPECT_LT(text.size(), 300u) << c.name << ": " << text.substr(0, 300);
            EXPECT_EQ(text.find('\n'), std::string::npos) << c.name;
            EXPECT_NE(text.find(c.quoted), std::string::npos) << c.name << ": " << text.substr(0, 300);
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
    EXPECT_TRUE(warningsAndErrors(logs).empty()) << "the same file again";

    writeBot("greeter.json", translation(1, "Good morning."));
    ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
    EXPECT_EQ(
        warningsAndErrors(logs),
        std::vector<std::string>{"greeter.json differs from the bot library's copy of build 1, which stays "
                                 "the one played: raise \"build\" in the file to replace it."});
    EXPECT_EQ(playedText(), "Hello.");

    logs.clear();
    writeBot("greeter.json", translation(2, "Good morning."));
    ASSERT_TRUE(manager()->registerBot("greeter", OVBotFetchingStrategy::offline("greeter.json")).ok());
    EXPECT_TRUE(warningsAndErrors(logs).empty()) << ::testing::PrintToString(warningsAndErrors(logs));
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
    EXPECT_TRUE(warningsAndErrors(logs).empty()) << ::testing::PrintToString(warningsAndErrors(logs));
    EXPECT_EQ(manager()->availableLatestBots().size(), 3u);
}

}  // namespace
