/*
 * Checks the demo's bots along three paths: a script downloads one through the store screen, an
 * HTTP client questions a BotServer over files the test wrote, and the demo's own bot files are
 * registered with OVManager without a server. The HTTP tests write their files first, then make
 * and start the server, and reach it through its baseUrl(). The registration test depends on
 * shared state, the store's configuration and the main bundle, which its fixture sets before the
 * test's body uses OVManager.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

#include "Merrow/engine/OVManager.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "apps/demo_host/BotServer.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/store/StoreProvider.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace demo_host::test {
namespace {

// The store lists the bot server's bots; a download adds the bot to the launcher, where it
// plays to its end.
constexpr const char* kDownload = R"(wait-until idle
tap "+"
wait-until text "Weather"
wait-until idle
shot store
tap "Recipes"
wait-until text "Merrow Demo"
wait-until idle
shot launcher
tap "Recipes"
wait-until input
tap "Pasta"
wait-until end-of-bot
shot end
)";

// Reads the text files written beside the script's shots. The names are searched with their
// quotes, so a longer text that merely contains one does not count.
TEST_F(HeadlessTest, theStoreListsTheServersBotsAndADownloadAddsOneToTheLauncher) {
    ASSERT_EQ(run(kDownload, "out"), 0) << log.str();
    const std::string store = read(dir / "out" / "store.txt");
    EXPECT_NE(store.find("\"Recipes\""), std::string::npos) << store;
    EXPECT_NE(store.find("\"Weather\""), std::string::npos) << store;
    // The doubled backslash looks for a backslash and an n: the dump writes a line break inside a
    // text in that escaped form.
    EXPECT_NE(store.find("\"Ideas for tonight's dinner, from what is in your fridge\\nVersion: 3\""),
              std::string::npos)
        << store;
    const std::string launcher = read(dir / "out" / "launcher.txt");
    EXPECT_NE(launcher.find("\"Recipes\""), std::string::npos) << launcher;
    // Only Recipes was tapped in the store, so Weather, listed there a moment before, must not
    // have reached the launcher.
    EXPECT_EQ(launcher.find("\"Weather\""), std::string::npos) << launcher;
    const std::string end = read(dir / "out" / "end.txt");
    EXPECT_NE(end.find("\"Good choice: I will keep it in mind for tomorrow.\""), std::string::npos) << end;
}

class BotServerTest : public HeadlessTest {
protected:
    // Requests `path` and returns the parsed JSON, or the body as a string value when it is not
    // JSON, so an error page can be fetched for its status alone.
    pf::Value get(BotServer& server, const std::string& path, int expectedStatus = 200) {
        httplib::Client client(server.baseUrl());
        auto answer = client.Get(path);
        EXPECT_TRUE(answer);
        // The failed check above does not end the function, so it returns an empty value here
        // before the answer is dereferenced.
        if (!answer) {
            return {};
        }
        EXPECT_EQ(answer->status, expectedStatus) << path;
        auto parsed = pf::parseJson(answer->body);
        return parsed.ok() ? *parsed : pf::Value(answer->body);
    }
};

TEST_F(BotServerTest, offersANewerBuildOnlyAndLeavesOutWhatIsNoBot) {
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before the server is made. Of the three, only this one counts as a bot: the
    // next has no id and no build, and the last is not JSON.
    std::ofstream(dir / "news.json") << R"({"id": "news-4", "uuid": "news", "name": "News", "build": 4})";
    std::ofstream(dir / "broken.json") << R"({"uuid": "broken", "name": "Broken"})";
    std::ofstream(dir / "notes.txt") << "not a bot";
    BotServer server(dir);
    ASSERT_TRUE(server.start());
    ASSERT_EQ(server.bots().size(), 1u);

    const pf::Value list = get(server, "/allLatestBots");
    const pf::Value* bots = list.find("bots");
    ASSERT_TRUE(bots && bots->isArray());
    ASSERT_EQ(bots->asArray()->size(), 1u);
    EXPECT_EQ(bots->asArray()->front().find("uuid")->asString(), "news");
    EXPECT_EQ(bots->asArray()->front().find("build")->asIntegral(), 4);

    struct Case {
        std::string query;
        bool offered;
    };
    // The folder holds build 4, so a client with build 0 or 3 is offered it and one with build 4
    // is not. A build that is no number, "x", is offered it too. An unknown bot and the broken
    // file give no offer.
    const Case cases[] = {
        {"botUuid=news&currentLatestBotBuild=0", true},   {"botUuid=news&currentLatestBotBuild=3", true},
        {"botUuid=news&currentLatestBotBuild=4", false},  {"botUuid=news&currentLatestBotBuild=x", true},
        {"botUuid=other&currentLatestBotBuild=0", false}, {"botUuid=broken&currentLatestBotBuild=0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // get() expects status 200 here for every case: having nothing to offer is a normal answer
        // that lacks the url, not an error.
        const pf::Value answer = get(server, "/bot?" + c.query);
        const pf::Value* url = answer.find("url");
        EXPECT_EQ(url != nullptr, c.offered);
        if (url) {
            EXPECT_EQ(url->asString(), server.baseUrl() + "/files/news.json");
        }
    }
    // The offered address leads to the file itself. The two requests after it expect 404: a file
    // left out of the list cannot be fetched by name either, nor can a name with an encoded slash.
    EXPECT_EQ(get(server, "/files/news.json").find("build")->asIntegral(), 4);
    get(server, "/files/broken.json", 404);
    get(server, "/files/..%2Fnews.json", 404);
}

// A download is sent as the file is, whatever encodings the client accepts: a compressed answer
// of a large bot kept the server's thread, and the host's exit that stops it, for half a minute.
TEST_F(BotServerTest, aBotFileIsSentUncompressedWhateverTheClientAccepts) {
    std::string document = R"({"id": "big-1", "uuid": "big", "name": "Big", "build": 1, "text": ")";
    // The long run of one letter would shrink greatly if compressed, and the closing quote and
    // brace complete the JSON begun above.
    document += std::string(300'000, 'w') + "\"}";
    std::ofstream(dir / "big.json") << document;
    BotServer server(dir);
    ASSERT_TRUE(server.start());
    for (const std::string accepted : {"br", "gzip", "gzip, deflate, br", "identity"}) {
        SCOPED_TRACE(accepted);
        httplib::Client client(server.baseUrl());
        // The client would otherwise unpack a compressed body itself, and the comparison with the
        // document would hold for such an answer too.
        client.set_decompress(false);
        auto answer = client.Get("/files/big.json", {{"Accept-Encoding", accepted}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_FALSE(answer->has_header("Content-Encoding")) << answer->get_header_value("Content-Encoding");
        EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
        // Compared inside EXPECT_TRUE so that a failure prints the body's size and not 300,000
        // letters.
        EXPECT_TRUE(answer->body == document) << answer->body.size() << " bytes";
    }
}

// The bot server's bots, registered from their files as a host that ships them would: the
// registration's check finds nothing they play otherwise than written.
class StoreBotFilesTest : public pf::test::VirtualClockTest {
protected:
    // The store is kept in memory, so the test starts without bots of an earlier run and leaves no
    // file behind. The bundle's folder comes from a path fixed at build time, so the test does not
    // depend on the current folder.
    StoreBotFilesTest() {
        pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::inMemory(
            "demo-store-bots", ov::workflowManagerVersion, ov::workflowManagerSchema()));
        pf::Bundle::setMain(pf::Bundle::fromDirectory("main", "com.example.demo-host",
                                                      std::filesystem::path(MERROW_DEMO_HOST_DIR) / "bots"));
    }
};

TEST_F(StoreBotFilesTest, theServersBotsRegisterFromTheirFilesWithoutAnyWarning) {
    // Made before the first registration, so that what registering logs is captured.
    pf::test::LogCapture logs;
    for (const std::string uuid : {"weather", "recipes"}) {
        EXPECT_TRUE(
            OVManager::shared()->registerBot(uuid, OVBotFetchingStrategy::offline(uuid + ".json")).ok())
            << uuid;
    }
    std::vector<std::string> warnings;
    for (const pf::LogEntry& entry : logs.entries()) {
        // Takes warnings and everything more severe, and gathers the messages so that a failure
        // lists them all at once.
        if (entry.level >= pf::LogLevel::Warning) {
            warnings.push_back(entry.message);
        }
    }
    EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
    EXPECT_EQ(OVManager::shared()->availableLatestBots().size(), 2u);
}

}  // namespace
}  // namespace demo_host::test
