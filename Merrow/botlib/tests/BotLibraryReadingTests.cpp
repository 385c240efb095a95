// How the bot library reads its files: the identity of a file at once, the whole document on
// the decode queue, each file once for each change to it.
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/botlib/OVBotLibraryIndex.hpp"
#include "Merrow/botlib/tests/BotLibFixture.hpp"
#include "Merrow/botlib/tests/LargeBot.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/testkit/CaptureSinks.hpp"

namespace {

using namespace botlib_test;
namespace fs = std::filesystem;

// The messages of the captured entries at warning level or above.
std::vector<std::string> warningsOf(const pf::test::LogCapture& logs) {
    std::vector<std::string> found;
    for (const pf::LogEntry& entry : logs.entries()) {
        if (entry.level >= pf::LogLevel::Warning) {
            found.push_back(entry.message);
        }
    }
    return found;
}

class LibraryReadingTest : public BotLibTest {
protected:
    // The library decodes on a queue that runs only when the test drains it.
    void decodeLater() { library()->setDecodeQueue(pf::DispatchQueue("test decode")); }
    // Runs the queued decodes, then the main loop, which takes their results.
    void runDecodes() {
        pf::DispatchQueue::drainManualQueues();
        clock.runUntilIdle();
    }
};

// What the library announced with kDidDecodeABotNotification, and what its lists gave for the
// bot as each announcement came.
struct Announcement {
    std::string id;
    std::optional<std::string> uuid;
    bool whole = false;
    bool decoded = false;
    // The nodes of the bot listed under that id then; -1 when none is listed.
    long listedNodes = -1;
    bool operator==(const Announcement&) const = default;
};

class Announcements {
public:
    explicit Announcements(std::shared_ptr<OVBotImportManager> library) : m_library(std::move(library)) {}

    std::vector<Announcement> heard;
    // The build each announcement said is played under its id (kDidDecodeABotPlayedBuildKey).
    std::vector<std::optional<std::int64_t>> playedBuilds;

private:
    std::shared_ptr<OVBotImportManager> m_library;
    pf::ObservationToken m_token = pf::NotificationCenter::defaultCenter()->addObserver(
        {}, kDidDecodeABotNotification, [this](const pf::Notification& notification) {
            Announcement a;
            a.id = pf::asString(notification.object).value_or("(no id)");
            if (const std::any* uuid = notification.info(kDidDecodeABotUuidKey)) {
                a.uuid = pf::asString(*uuid);
            }
            if (const std::any* whole = notification.info(kDidDecodeABotWholeKey)) {
                a.whole = std::any_cast<bool>(*whole);
            }
            a.decoded = m_library->isDecoded(a.id);
            for (const auto& bot : m_library->availableBots()) {
                if (bot->id == a.id) {
                    a.listedNodes = static_cast<long>(bot->nodes.size());
                }
            }
            heard.push_back(a);
            const std::any* played = notification.info(kDidDecodeABotPlayedBuildKey);
            playedBuilds.push_back(played ? std::optional(std::any_cast<std::int64_t>(*played))
                                          : std::nullopt);
        });
};

// A bot document as large as the library takes (38,500 nodes, 16 MB) is listed by the reload
// at once, and only decoded on the decode queue; a conversation that needs it waits for it.
TEST_F(LibraryReadingTest, aLargeBotIsListedAtOnceAndDecodedOnTheQueue) {
    const std::string text = largeBotJson("large", 1, 38'500);
    ASSERT_GT(text.size(), 15'000'000u);
    ASSERT_LE(text.size(), OVWMBot::documentLimits().maxBytes);
    writeFile(botsDirectory() / "large_1.json", text);
    decodeLater();

    library()->reloadCache();
    EXPECT_EQ(library()->decodeCount(), 0u);
    auto listed = library()->botForUuid("large");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->id, "large-1");
    EXPECT_EQ(library()->lastBotBuild("large"), 1);
    EXPECT_EQ(library()->availableLatestBots().size(), 1u);
    EXPECT_FALSE(library()->isDecoded("large-1"));

    const std::string id = addConversation("large");
    EXPECT_EQ(library()->loadBot(id), nullptr);
    // Not pinned while its bot is not there yet.
    EXPECT_EQ(conversation(id)->botId(), "");
    int woken = 0;
    EXPECT_TRUE(library()->waitForBot(id, [&] { ++woken; }));

    runDecodes();
    EXPECT_EQ(library()->decodeCount(), 1u);
    EXPECT_EQ(woken, 1);
    auto bot = library()->loadBot(id);
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->nodes.size(), 38'500u);
    EXPECT_EQ(conversation(id)->botId(), "large-1");
    EXPECT_EQ(library()->botForUuid("large"), bot);
    EXPECT_FALSE(library()->waitForBot(id, [] {}));
}

// The reload reads the identity alone: a file whose identity is sound and whose nodes are not
// is listed until its decode refuses it; then it leaves the library as a damaged copy, the
// host is told once, and whoever waited for it finds the build that remains.
TEST_F(LibraryReadingTest, aFileWhoseNodesAreBrokenIsListedUntilItsDecodeRefusesIt) {
    writeBot("quiz_1.json", {"quiz-1", "quiz", 1});
    std::string broken = botJson({"quiz-2", "quiz", 2});
    broken.replace(broken.find(R"("nodes": [])"), 11, R"("nodes": [42])");
    writeFile(botsDirectory() / "quiz_2.json", broken);
    decodeLater();
    pf::test::LogCapture logs;

    library()->reloadCache();
    EXPECT_EQ(library()->decodeCount(), 0u);
    EXPECT_EQ(library()->lastBotBuild("quiz"), 2);
    EXPECT_TRUE(library()->damagedCopies().empty());
    const std::string id = addConversation("quiz");
    EXPECT_EQ(library()->loadBot(id), nullptr);
    int woken = 0;
    EXPECT_TRUE(library()->waitForBot(id, [&] { ++woken; }));

    pf::DispatchQueue::drainManualQueues();
    EXPECT_EQ(library()->decodeCount(), 2u);
    // Nothing changes until the main loop takes the results.
    EXPECT_EQ(library()->lastBotBuild("quiz"), 2);
    clock.runUntilIdle();
    EXPECT_EQ(woken, 1);
    EXPECT_EQ(library()->lastBotBuild("quiz"), 1);
    ASSERT_EQ(library()->damagedCopies().size(), 1u);
    EXPECT_EQ(library()->damagedCopies()[0].file, botsDirectory() / "quiz_2.json");
    EXPECT_NE(library()->damagedCopies()[0].reason.find("nodes[0]"), std::string::npos)
        << library()->damagedCopies()[0].reason;
    int told = 0;
    for (const auto& message : logs.messages()) {
        told += message.find("quiz_2.json cannot be read and is left out") != std::string::npos;
    }
    EXPECT_EQ(told, 1);
    auto bot = library()->loadBot(id);
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->id, "quiz-1");

    // Known from now on: the next reload reads nothing and lists it as damaged at once.
    library()->reloadCache();
    runDecodes();
    EXPECT_EQ(library()->decodeCount(), 2u);
    EXPECT_EQ(library()->damagedCopies().size(), 1u);
}

// A file is decoded once for each change to it: reloads, registrations and look-ups of the
// damaged copies of a bot read nothing that did not change.
TEST_F(LibraryReadingTest, eachFileIsDecodedOnceForEachChange) {
    writeBot("a_1.json", {"a-1", "a", 1});
    writeBot("b_1.json", {"b-1", "b", 1});
    writeFile(botsDirectory() / "b_2.json", "{ not json");
    library()->reloadCache();
    EXPECT_EQ(library()->decodeCount(), 2u);
    for (int i = 0; i < 3; ++i) {
        library()->reloadCache();
        (void)library()->damagedCopiesOf("b");
    }
    EXPECT_EQ(library()->decodeCount(), 2u);
    EXPECT_EQ(library()->damagedCopiesOf("b").size(), 1u);

    // A new build beside them: that file alone.
    const fs::path bundle = fs::path(::testing::TempDir()) / "library-reading-bundle";
    fs::create_directories(bundle);
    writeFile(bundle / "a.json", botJson({"a-2", "a", 2}));
    const std::size_t fileDecodes = library()->fileDecodeCount();
    ASSERT_TRUE(library()->copyBotFileToWorkflowManagerBotsDirectory(bundle / "a.json").ok());
    // Decoded once, by the import, which hands the bot to the library with its copy.
    EXPECT_EQ(library()->fileDecodeCount(), fileDecodes + 1);
    EXPECT_EQ(library()->decodeCount(), 2u);
    EXPECT_TRUE(library()->isDecoded("a-2"));
    EXPECT_EQ(library()->lastBotBuild("a"), 2);

    // A changed file is read again, and its new content counts.
    writeFile(botsDirectory() / "b_1.json", botJson({"b-1", "b", 1, 3, std::nullopt, "Renamed"}));
    library()->reloadCache();
    EXPECT_EQ(library()->decodeCount(), 3u);
    EXPECT_EQ(library()->botForUuid("b")->name, "Renamed");

    // A file that is gone leaves the library, and one that comes back is read again.
    fs::remove(botsDirectory() / "a_1.json");
    library()->reloadCache();
    EXPECT_EQ(library()->availableBots().size(), 2u);
    writeBot("a_1.json", {"a-1", "a", 1});
    library()->reloadCache();
    EXPECT_EQ(library()->decodeCount(), 4u);
    EXPECT_EQ(library()->availableBots().size(), 3u);
}

// A file that changes while its decode is queued is decoded again: the result of the old
// content is dropped, and whoever waited gets the new one.
TEST_F(LibraryReadingTest, aDecodeOfContentThatChangedMeanwhileIsDropped) {
    writeBot("c_1.json", {"c-1", "c", 1, 3, std::nullopt, "Old"});
    decodeLater();
    library()->reloadCache();
    const std::string id = addConversation("c");
    int woken = 0;
    EXPECT_TRUE(library()->waitForBot(id, [&] { ++woken; }));

    writeFile(botsDirectory() / "c_1.json", botJson({"c-1", "c", 1, 3, std::nullopt, "New name"}));
    library()->reloadCache();
    runDecodes();
    EXPECT_EQ(woken, 1);
    auto bot = library()->loadBot(id);
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->name, "New name");
}

// A bot somebody waits for is decoded before the files read before it: a conversation of a
// small bot waits for its own decode only, not for that of a large file queued first, which is
// decoded next, once.
TEST_F(LibraryReadingTest, theBotWaitedForIsDecodedBeforeTheFilesQueuedBeforeIt) {
    decodeLater();
    writeFile(botsDirectory() / "large_1.json", largeBotJson("large", 1, 2'000));
    library()->reloadCache();
    writeFile(botsDirectory() / "small_1.json", largeBotJson("small", 1, 3));
    library()->reloadCache();
    const std::string id = addConversation("small");
    std::vector<std::string> delivered;
    EXPECT_TRUE(library()->waitForBot(id, [&] { delivered.push_back("small"); }));
    const std::string large = addConversation("large");
    EXPECT_TRUE(library()->waitForBot(large, [&] { delivered.push_back("large"); }));
    // The large file is waited for too, but after the small one: the small one stays first.
    EXPECT_TRUE(library()->waitForBot(id, [&] { delivered.push_back("small again"); }));

    // Each decode is delivered, and its waiters called, in the order the decodes ran.
    runDecodes();
    EXPECT_TRUE(library()->isDecoded("small-1"));
    EXPECT_TRUE(library()->isDecoded("large-1"));
    EXPECT_EQ(delivered, (std::vector<std::string>{"small", "small again", "large"}));
    EXPECT_EQ(library()->decodeCount(), 2u);
}

// A file read again before its queued decode ran is decoded once, for its new content; a file
// that left the directory before its decode ran is not decoded at all.
TEST_F(LibraryReadingTest, aQueuedDecodeOfOldContentOrOfAFileThatLeftIsNotRun) {
    writeBot("c_1.json", {"c-1", "c", 1, 3, std::nullopt, "Old"});
    writeBot("gone_1.json", {"gone-1", "gone", 1, 3, std::nullopt, "Gone"});
    decodeLater();
    library()->reloadCache();
    writeFile(botsDirectory() / "c_1.json", botJson({"c-1", "c", 1, 3, std::nullopt, "New name"}));
    fs::remove(botsDirectory() / "gone_1.json");
    library()->reloadCache();
    runDecodes();
    EXPECT_EQ(library()->decodeCount(), 1u);
    ASSERT_NE(library()->botForUuid("c"), nullptr);
    EXPECT_EQ(library()->botForUuid("c")->name, "New name");
    EXPECT_EQ(library()->botForUuid("gone"), nullptr);
}

// Each decode delivered after its reload is announced once, when the lists hold its result: a
// whole bot, or a copy that its decode refused and that has left them. A reload that decodes at
// once announces nothing, and neither does a reload of files already known.
TEST_F(LibraryReadingTest, aDeliveredDecodeIsAnnouncedOnceWithTheListsUpToDate) {
    writeFile(botsDirectory() / "a_1.json", largeBotJson("a", 1, 3));
    std::string broken = botJson({"quiz-2", "quiz", 2});
    broken.replace(broken.find(R"("nodes": [])"), 11, R"("nodes": [42])");
    writeFile(botsDirectory() / "quiz_2.json", broken);
    decodeLater();
    Announcements announcements(library());

    library()->reloadCache();
    clock.runUntilIdle();
    EXPECT_TRUE(announcements.heard.empty());
    pf::DispatchQueue::drainManualQueues();
    EXPECT_TRUE(announcements.heard.empty()) << "only the main loop delivers";

    clock.runUntilIdle();
    EXPECT_EQ(announcements.heard,
              (std::vector<Announcement>{{"a-1", "a", true, true, 3}, {"quiz-2", "quiz", false, true, -1}}));

    library()->reloadCache();
    runDecodes();
    library()->setDecodeQueue(std::nullopt);
    writeFile(botsDirectory() / "b_1.json", largeBotJson("b", 1, 2));
    library()->reloadCache();
    runDecodes();
    EXPECT_EQ(library()->botForUuid("b")->nodes.size(), 2u);
    EXPECT_EQ(announcements.heard.size(), 2u);
}

// A decode whose result is dropped, because its file changed or left the bots directory before
// the result came back, or stopped, because the library was released, is not announced.
TEST_F(LibraryReadingTest, aDroppedOrStoppedDecodeIsNotAnnounced) {
    writeBot("c_1.json", {"c-1", "c", 1, 3, std::nullopt, "Old"});
    writeBot("gone_1.json", {"gone-1", "gone", 1});
    decodeLater();
    Announcements announcements(library());
    library()->reloadCache();
    // Decoded, not delivered yet.
    pf::DispatchQueue::drainManualQueues();
    writeFile(botsDirectory() / "c_1.json", botJson({"c-1", "c", 1, 3, std::nullopt, "New name"}));
    fs::remove(botsDirectory() / "gone_1.json");
    library()->reloadCache();
    runDecodes();
    EXPECT_EQ(announcements.heard, (std::vector<Announcement>{{"c-1", "c", true, true, 0}}));
    EXPECT_EQ(library()->botForUuid("c")->name, "New name");

    // A library of its own, released with one decode queued and one decoded but not delivered.
    announcements.heard.clear();
    writeBot("d_1.json", {"d-1", "d", 1});
    for (bool decodedFirst : {false, true}) {
        SCOPED_TRACE(decodedFirst);
        auto own = std::make_shared<OVBotImportManager>();
        own->setDecodeQueue(pf::DispatchQueue("own decode"));
        own->reloadCache();
        ASSERT_FALSE(own->isDecoded("d-1"));
        if (decodedFirst) {
            pf::DispatchQueue::drainManualQueues();
        }
        own.reset();
        runDecodes();
        EXPECT_TRUE(announcements.heard.empty());
    }
}

// A registration that hands the library the bot of a copy still being decoded (the same bytes)
// makes it whole at once: that is announced, and the decode it replaces is not run.
TEST_F(LibraryReadingTest, aCopyMadeWholeByARegistrationIsAnnouncedOnce) {
    const std::string text = largeBotJson("e", 1, 4);
    writeFile(botsDirectory() / "e_1.json", text);
    const fs::path bundle = fs::path(::testing::TempDir()) / "library-announcement-bundle";
    fs::create_directories(bundle);
    writeFile(bundle / "e.json", text);
    decodeLater();
    library()->reloadCache();
    Announcements announcements(library());

    ASSERT_TRUE(library()->copyBotFileToWorkflowManagerBotsDirectory(bundle / "e.json").ok());
    EXPECT_EQ(announcements.heard, (std::vector<Announcement>{{"e-1", "e", true, true, 4}}));
    runDecodes();
    EXPECT_EQ(library()->decodeCount(), 0u);
    EXPECT_EQ(announcements.heard.size(), 1u);
}

// A library copy whose identity reads but whose middle does not (cut short, bytes written over
// it) is listed by that identity until its decode refuses it. Registering the application's file
// of its build again replaces it, whether the decode has told yet or not, says so in one line,
// and the conversation that waited for the copy plays the file's bot.
TEST_F(LibraryReadingTest, aCopyWhoseMiddleIsDamagedIsReplacedByTheFileOfItsBuild) {
    const std::string text = largeBotJson("kay", 3, 40);
    const fs::path bundle = fs::path(::testing::TempDir()) / "damaged-middle-bundle";
    fs::create_directories(bundle);
    writeFile(bundle / "kay.json", text);
    const fs::path copy = botsDirectory() / "kay_3.json";
    std::string overwritten = text;
    overwritten.replace(text.size() / 2, 64, std::string(64, '\xFF'));
    struct Damage {
        const char* name;
        std::string bytes;
    };
    const std::vector<Damage> damages = {{"cut in half", text.substr(0, text.size() / 2)},
                                         {"written over in the middle", overwritten}};
    for (const Damage& damage : damages) {
        for (const bool onQueue : {false, true}) {
            SCOPED_TRACE(std::string(damage.name) +
                         (onQueue ? ", decoded on the queue" : ", decoded at once"));
            library()->setDecodeQueue(std::nullopt);
            ASSERT_TRUE(library()->copyBotFileToWorkflowManagerBotsDirectory(bundle / "kay.json").ok());
            writeFile(copy, damage.bytes);
            if (onQueue) {
                decodeLater();
            }
            library()->reloadCache();
            const std::string id = addConversation("kay");
            int woken = 0;
            if (onQueue) {
                // Listed by its identity, which still reads; the conversation waits for it.
                ASSERT_NE(library()->botForUuid("kay"), nullptr);
                EXPECT_TRUE(library()->waitForBot(id, [&] { ++woken; }));
            } else {
                EXPECT_EQ(library()->botForUuid("kay"), nullptr);
            }
            pf::test::LogCapture logs;
            Announcements announcements(library());

            ASSERT_TRUE(library()->copyBotFileToWorkflowManagerBotsDirectory(bundle / "kay.json").ok());

            EXPECT_EQ(pf::FileManager::read(copy).value(),
                      pf::FileManager::read(bundle / "kay.json").value());
            const std::vector<std::string> warnings = warningsOf(logs);
            ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
            EXPECT_TRUE(
                warnings[0].starts_with("The bot library's copy " + copy.string() + " cannot be read ("))
                << warnings[0];
            EXPECT_TRUE(warnings[0].ends_with(
                "): it is replaced with kay.json, the application's file of its build 3."))
                << warnings[0];
            clock.runUntilIdle();
            EXPECT_EQ(woken, onQueue ? 1 : 0);
            auto bot = library()->loadBot(id);
            ASSERT_NE(bot, nullptr);
            EXPECT_EQ(bot->nodes.size(), 40u);
            EXPECT_EQ(conversation(id)->botId(), "kay-3");
            EXPECT_TRUE(library()->damagedCopies().empty());
            // The copy is whole now, and said so once, whether the lists showed it by its
            // identity (its queued decode of the damaged bytes is not delivered) or had left it out.
            runDecodes();
            const std::vector<Announcement> whole = {{"kay-3", "kay", true, true, 40}};
            EXPECT_EQ(announcements.heard, whole);
            EXPECT_TRUE(library()->isDecoded("kay-3"));

            // Registered again, the same bytes: nothing to say.
            logs.clear();
            ASSERT_TRUE(library()->copyBotFileToWorkflowManagerBotsDirectory(bundle / "kay.json").ok());
            EXPECT_TRUE(warningsOf(logs).empty()) << ::testing::PrintToString(warningsOf(logs));
        }
    }
}

// A copy of the build still being decoded that differs from the file yet is a bot (the file
// edited without raising its build) stays: it is decoded at once, to tell, and made whole.
TEST_F(LibraryReadingTest, aSoundCopyOfTheBuildThatDiffersIsDecodedAtOnceAndKept) {
    const fs::path bundle = fs::path(::testing::TempDir()) / "differing-copy-bundle";
    fs::create_directories(bundle);
    writeFile(bundle / "kay.json", largeBotJson("kay", 3, 40));
    ASSERT_TRUE(library()->copyBotFileToWorkflowManagerBotsDirectory(bundle / "kay.json").ok());
    writeFile(bundle / "kay.json", largeBotJson("kay", 3, 41));
    // Read anew, as at a later start.
    const fs::path copy = botsDirectory() / "kay_3.json";
    writeFile(copy, pf::FileManager::read(copy).value());
    decodeLater();
    library()->reloadCache();
    Announcements announcements(library());
    pf::test::LogCapture logs;

    ASSERT_TRUE(library()->copyBotFileToWorkflowManagerBotsDirectory(bundle / "kay.json").ok());

    EXPECT_EQ(announcements.heard, (std::vector<Announcement>{{"kay-3", "kay", true, true, 40}}));
    EXPECT_EQ(announcements.playedBuilds, (std::vector<std::optional<std::int64_t>>{3}));
    EXPECT_EQ(warningsOf(logs),
              std::vector<std::string>{"kay.json differs from the bot library's copy of build 3, "
                                       "which stays the one played: raise \"build\" in the file "
                                       "to replace it."});
    runDecodes();
    EXPECT_EQ(announcements.heard.size(), 1u);
    EXPECT_EQ(library()->decodeCount(), 1u);
}

// The newest build of an id whose decode fails leaves the lists, and the older build of that
// id plays in its place: the announcement says the copy was not whole and names the build that
// plays, and so does the warning line.
TEST_F(LibraryReadingTest, aDamagedNewestBuildIsAnnouncedWithTheOlderBuildThatPlaysInItsPlace) {
    // Builds 9 of "kay" and 2 of "solo", whole; then builds 10 (the same id) and 3 (an id of its
    // own) whose nodes do not decode.
    writeBot("kay_9.json", {"kay", "kay", 9});
    writeBot("solo_2.json", {"solo-2", "solo", 2});
    library()->reloadCache();
    const auto brokenNodes = [](std::string text) {
        return text.replace(text.find(R"("nodes": [])"), 11, R"("nodes": [42])");
    };
    writeFile(botsDirectory() / "kay_10.json", brokenNodes(botJson({"kay", "kay", 10})));
    writeFile(botsDirectory() / "solo_3.json", brokenNodes(botJson({"solo-3", "solo", 3})));
    decodeLater();
    library()->reloadCache();
    EXPECT_EQ(library()->lastBotBuild("kay"), 10);
    Announcements announcements(library());
    pf::test::LogCapture logs;

    runDecodes();

    EXPECT_EQ(announcements.heard, (std::vector<Announcement>{{"kay", "kay", false, true, 0},
                                                              {"solo-3", "solo", false, true, -1}}));
    EXPECT_EQ(announcements.playedBuilds, (std::vector<std::optional<std::int64_t>>{9, std::nullopt}));
    EXPECT_EQ(library()->lastBotBuild("kay"), 9);
    const std::vector<std::string> lines = warningsOf(logs);
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("kay_10.json cannot be read and is left out ("), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("); build 9 of the bot \"kay\" is played under its id \"kay\" in its place. "),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("); new conversations of the bot \"solo\" play its build 2 (id \"solo-2\"). "),
              std::string::npos)
        << lines[1];
}

// The identity is read from the top level alone, with the decoder's own rules for its members;
// the read goes to the end of the root, so a member named again after the six is refused as the
// decoder refuses it, while a fault after them is left to the decode.
TEST(BotLibraryIdentity, isReadFromTheTopLevelWithTheDecodersRules) {
    struct Case {
        std::string name;
        std::string text;
        std::string id;     // expected, when read
        std::string fault;  // part of the error, when refused
    };
    const std::string identity =
        R"("id":"x-1","uuid":"x","name":"X","build":1,"majorVersion":2,"apiVersion":3)";
    const std::vector<Case> cases = {
        {"identity first, then a fault", "{" + identity + R"(,"nodes":[42, tail that is not JSON)", "x-1",
         ""},
        {"identity first but its last member, then a fault",
         R"({"id":"x-1","uuid":"x","name":"X","build":1,"majorVersion":2,"nodes":[42, tail)", "",
         "invalid JSON"},
        {"identity first, then one of its members again", "{" + identity + R"(,"nodes":[],"uuid":"y"})", "",
         "the bot document names its \"uuid\" twice: "},
        {"identity last", R"({"nodes":[{"id":"deep","build":"x"}],)" + identity + "}", "x-1", ""},
        {"nested members are not the bot's", R"({"nodes":[{"id":"n","uuid":"u"}],"apiVersion":3,"build":1})",
         "", "id"},
        {"a build of the wrong kind", R"({"id":"x-1","build":"one","apiVersion":3})", "", "build"},
        {"not JSON", R"({"id":"x-1", oops)", "", "invalid JSON"},
        {"an array", R"([{"id":"x-1"}])", "", "object"},
        {"a newer API version", R"({"id":"x-1","uuid":"x","build":1,"apiVersion":4})", "", "API version 4"},
    };
    for (const Case& c : cases) {
        auto read = OVBotLibraryIndex::checkedIdentity(OVBotLibraryIndex::readIdentity(c.text));
        if (c.fault.empty()) {
            ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().localizedDescription;
            EXPECT_EQ(read.value()->id, c.id) << c.name;
            EXPECT_EQ(read.value()->majorVersion, 2) << c.name;
            EXPECT_TRUE(read.value()->nodes.empty()) << c.name;
        } else {
            ASSERT_FALSE(read.ok()) << c.name;
            EXPECT_NE(read.error().localizedDescription.find(c.fault), std::string::npos)
                << c.name << ": " << read.error().localizedDescription;
        }
    }
}

// The library's identity read and the decoder take a document one way: the same identity, or
// the same refusal, wherever its identity members stand and whichever of them it repeats.
TEST(BotLibraryIdentity, isTheDecodersIdentityOrTheDecodersRefusal) {
    const std::string lists =
        R"("nodes":[{"id":"n","uuid":"deep","sequence":1}],"messages":[],"abTestingStrings":[],"rules":[],
           "inputs":[],"localizedStrings":[],"stringTranslations":[])";
    const std::string weather =
        R"("id":"weather-5","uuid":"weather","name":"Weather","build":5,"majorVersion":1,"apiVersion":3)";
    const std::string welcome =
        R"("id":"welcome-999","uuid":"welcome","name":"Welcome","build":999,"majorVersion":1,"apiVersion":3)";
    struct Case {
        std::string name;
        std::string text;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"identity first", "{" + weather + "," + lists + "}", false},
        {"identity last", "{" + lists + "," + weather + "}", false},
        {"another bot's identity first, its own last", "{" + welcome + "," + lists + "," + weather + "}",
         true},
        {"its own identity first, another bot's last", "{" + weather + "," + lists + "," + welcome + "}",
         true},
        {"the uuid again at the end", "{" + weather + "," + lists + R"(,"uuid":"welcome"})", true},
        {"the build again, as null", "{" + weather + "," + lists + R"(,"build":null})", true},
        {"the API version again, the same", "{" + weather + "," + lists + R"(,"apiVersion":3})", true},
        {"the uuid again, written with an escape", "{" + weather + "," + lists + R"(,"u\u0075id":"x"})",
         true},
        {"the uuid again, then a fault", "{" + weather + "," + lists + R"(,"uuid":"x","nodes":[42, oops)",
         true},
        {"a member of no identity again", "{" + weather + "," + lists + R"(,"comment":"a","comment":"b"})",
         false},
    };
    for (const Case& c : cases) {
        auto read = OVBotLibraryIndex::checkedIdentity(OVBotLibraryIndex::readIdentity(c.text));
        auto decoded = OVBotLibraryIndex::checkedIdentity(OVWMBot::decode(c.text));
        ASSERT_EQ(read.ok(), decoded.ok()) << c.name;
        EXPECT_EQ(read.ok(), !c.refused) << c.name;
        if (!read.ok()) {
            EXPECT_EQ(read.error().localizedDescription, decoded.error().localizedDescription) << c.name;
            EXPECT_EQ(read.error().code, pf::kJsonRepeatedMemberCode) << c.name;
            continue;
        }
        EXPECT_EQ(OVBotLibraryIndex::identityChange(*read.value(), *decoded.value()), std::nullopt) << c.name;
        EXPECT_EQ(read.value()->uuid, "weather") << c.name;
    }
}

// A decoded bot that is not the one its file was listed under is named with what differs, both
// ways; one that is, with its lists, is not.
TEST(BotLibraryIdentity, aChangeOfIdentityNamesWhatTheDocumentHoldsAndWhatWasListed) {
    OVWMBot listed;
    listed.id = "welcome-999";
    listed.uuid = "welcome";
    listed.name = "Welcome";
    listed.build = 999;
    listed.apiVersion = 3;
    OVWMBot same = listed;
    same.nodes.resize(3);
    EXPECT_EQ(OVBotLibraryIndex::identityChange(listed, same), std::nullopt);

    OVWMBot other = listed;
    other.id = "weather-5";
    other.uuid = "weather";
    other.build = 5;
    other.majorVersion = 1;
    EXPECT_EQ(
        OVBotLibraryIndex::identityChange(listed, other),
        "its whole document decodes with \"id\" \"weather-5\", \"uuid\" \"weather\", \"build\" 5 and "
        "\"majorVersion\" 1, not with the \"id\" \"welcome-999\", \"uuid\" \"welcome\", \"build\" 999 and "
        "\"majorVersion\" none it was listed under");
}

// A bot file of the library that names its identity twice (a download stored before such files
// were refused: asked for "weather", it starts with the identity of welcome's build 999) is
// listed under neither bot and never decoded: it is left out at once, and its line names the
// member it repeats.
TEST_F(LibraryReadingTest, aFileThatNamesItsIdentityTwiceIsLeftOutAtOnceNamingTheMember) {
    writeBot("welcome_1.json", {"welcome-1", "welcome", 1});
    writeFile(botsDirectory() / "weather_5.json",
              R"({"id": "welcome-999", "uuid": "welcome", "build": 999, )" +
                  botJson({"weather-5", "weather", 5}).substr(1));
    decodeLater();

    library()->reloadCache();
    EXPECT_EQ(library()->botForUuid("welcome")->build, 1);
    EXPECT_EQ(library()->lastBotBuild("welcome"), 1);
    EXPECT_EQ(library()->botForUuid("weather"), nullptr);
    EXPECT_EQ(library()->availableBots().size(), 1u);
    ASSERT_EQ(library()->damagedCopies().size(), 1u);
    const std::string line = OVBotImportManager::damagedCopyMessage(library()->damagedCopies()[0]);
    EXPECT_EQ(line.rfind("The bot library's copy " + (botsDirectory() / "weather_5.json").string() +
                             " cannot be read and is left out (the bot document names its \"id\" twice: ",
                         0),
              0u)
        << line;
    // Only welcome's file is decoded.
    runDecodes();
    EXPECT_EQ(library()->decodeCount(), 1u);
    EXPECT_EQ(library()->botForUuid("weather"), nullptr);
}

// With the library's own worker thread, the decode is delivered to the main loop by itself.
TEST_F(LibraryReadingTest, theWorkerThreadDeliversTheDecodeToTheMainLoop) {
    writeFile(botsDirectory() / "large_1.json", largeBotJson("large", 1, 2'000));
    pf::DispatchQueue::setMode(pf::DispatchQueue::Mode::Threads);
    library()->setDecodeQueue(pf::DispatchQueue("test decode thread"));
    pf::DispatchQueue::setMode(pf::DispatchQueue::Mode::Manual);

    library()->reloadCache();
    ASSERT_NE(library()->botForUuid("large"), nullptr);
    EXPECT_TRUE(clock.runUntil([&] { return library()->isDecoded("large-1"); }));
    EXPECT_EQ(library()->botForUuid("large")->nodes.size(), 2'000u);
    EXPECT_EQ(library()->decodeCount(), 1u);
    // The decode that may be stopped delivers, when it is not, the bot a plain decode gives.
    EXPECT_EQ(library()->botForUuid("large")->encode(),
              OVWMBot::decode(largeBotJson("large", 1, 2'000)).value()->encode());
}

// Releasing the library's index stops its decodes: the one running on the worker (a 16 MB
// document) and the one queued behind it deliver nothing, and call no one who waits for them;
// the worker then goes on with the queue's other work.
TEST_F(LibraryReadingTest, aReleasedIndexStopsItsDecodesAndDeliversNothing) {
    writeFile(botsDirectory() / "large_1.json", largeBotJson("large", 1, 38'500));
    writeFile(botsDirectory() / "large_2.json", largeBotJson("large", 2, 2'000));
    pf::DispatchQueue::setMode(pf::DispatchQueue::Mode::Threads);
    const pf::DispatchQueue worker("test decode thread");
    pf::DispatchQueue::setMode(pf::DispatchQueue::Mode::Manual);
    auto index = std::make_shared<OVBotLibraryIndex>();
    index->setDecodeQueue(worker);
    int delivered = 0;
    int woken = 0;
    index->setOnDelivered([&](const fs::path&) { ++delivered; });
    bool started = false;
    worker.async([&] { pf::post([&] { started = true; }); });
    for (const char* name : {"large_1.json", "large_2.json"}) {
        ASSERT_EQ(index->refresh(botsDirectory() / name).state, OVBotLibraryIndex::State::pending);
        EXPECT_TRUE(index->addWaiter(botsDirectory() / name, [&] { ++woken; }));
    }
    // The worker has begun: the large decode runs, or is next.
    ASSERT_TRUE(clock.runUntil([&] { return started; }));

    index.reset();
    bool drained = false;
    worker.async([&] { pf::post([&] { drained = true; }); });
    ASSERT_TRUE(clock.runUntil([&] { return drained; }, 60));
    clock.runUntilIdle();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(woken, 0);
}

}  // namespace
