/*
 * Checks what registering a bot from a JSON file writes to the log. One test writes a bot file
 * that uses a node id and a message id twice and expects one warning for each; the other registers
 * the .json files in the resources' "bots" directory and expects none. Both go through
 * registerFrom, which switches the main bundle to a directory and then registers offline by file
 * name. The log is captured from after initialize, so only registration is judged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Merrow/engine/tests/LoggedWarnings.hpp"
#include "Merrow/engine/tests/ProcessFixture.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/testkit/CaptureSinks.hpp"

namespace {

using namespace engine_test;

// A bot whose node "n1" was copied without a new id, and whose message "m1" too: the copies
// name other texts, which never show.
const char* const kCopiedNodeBot = R"({"id": "copied-1", "uuid": "copied", "name": "Copied", "build": 1,
 "apiVersion": 3, "defaultLanguageCode": "en",
 "nodes": [{"id": "n1", "sequence": 1, "messageId": "m1"},
           {"id": "n1", "sequence": 2, "messageId": "m1"}],
 "messages": [{"id": "m1", "textId": "t1", "type": "text"}, {"id": "m1", "textId": "t2", "type": "text"}],
 "abTestingStrings": [{"id": "t1", "localizedStringIds": ["v1"]}, {"id": "t2", "localizedStringIds": ["v2"]}],
 "rules": [], "inputs": [],
 "localizedStrings": [{"id": "v1", "stringTranslationIds": ["tr1"]}, {"id": "v2", "stringTranslationIds": ["tr2"]}],
 "stringTranslations": [{"id": "tr1", "languageCode": "en", "text": "First"},
                        {"id": "tr2", "languageCode": "en", "text": "Second"}]
})";

class DuplicatedIdRegistrationTest : public ProcessTest {
protected:
    // The directory is stored before useMainBundle() and both come before registerBot, because the
    // offline strategy gets a bare file name. A failed registration is recorded but does not stop
    // the calling test.
    void registerFrom(const std::filesystem::path& directory, const std::string& uuid,
                      const std::string& file) {
        bundleDirectory = directory;
        useMainBundle();
        auto registered = manager()->registerBot(uuid, OVBotFetchingStrategy::offline(file));
        EXPECT_TRUE(registered.ok()) << registered.error().localizedDescription;
    }
};

}  // namespace

// The host's registration names the file, the kind, the id and which element plays, once for
// each shared id.
TEST_F(DuplicatedIdRegistrationTest, aBotFileWithSharedIdsIsToldAtRegistration) {
    const auto directory = sandbox->home() / "HostApp";
    std::filesystem::create_directories(directory);
    ASSERT_TRUE(pf::FileManager::writeAtomic(directory / "copied.json", kCopiedNodeBot).ok());
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    pf::test::LogCapture logs;
    registerFrom(directory, "copied", "copied.json");
    // Comparing the whole list also fixes the order, nodes before messages, and rules out a
    // further line. Places count from 1, so array elements 0 and 1 are "places 1 and 2".
    EXPECT_EQ(
        warningsLogged(logs),
        (std::vector<std::string>{
            "copied.json: node \"n1\" is written 2 times (places 1 and 2 of \"nodes\"): only the first "
            "plays, as every rule and node that names the id leads to it; give each node an id of its own.",
            "copied.json: message \"m1\" is written 2 times (places 1 and 2 of \"messages\"): a node that "
            "names the id shows the first, and the others never show; give each message an id of its "
            "own."}));
}

// The sample bots register without a warning line.
TEST_F(DuplicatedIdRegistrationTest, theSampleBotsRegisterQuietly) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    const auto directory = pf::Bundle::resourcesRoot() / "bots";
    std::size_t registered = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        // Names the bot file in the failures below, those inside registerFrom included.
        SCOPED_TRACE(entry.path().string());
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        // Decoded here just to learn the uuid, which registerBot needs beside the file name.
        auto sample = OVWMBot::decode(text.str());
        ASSERT_TRUE(sample.ok()) << sample.error().localizedDescription;
        ASSERT_TRUE(sample.value()->uuid);
        // A new capture for each file, so a warning is charged to the bot that caused it.
        pf::test::LogCapture logs;
        registerFrom(directory, *sample.value()->uuid, entry.path().filename().string());
        EXPECT_EQ(warningsLogged(logs), std::vector<std::string>{});
        ++registered;
    }
    // Without a minimum, a directory holding no .json file would pass unnoticed.
    EXPECT_GE(registered, 3u);
}
