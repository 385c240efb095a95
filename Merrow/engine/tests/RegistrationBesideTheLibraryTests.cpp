// A registration beside what the bot library already holds: a newer build still waiting for its
// decode on the library's queue, a damaged copy that the registered file replaces, and files of
// the library with names that another program chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botlib/tests/LargeBot.hpp"
#include "Merrow/engine/tests/LoggedWarnings.hpp"
#include "Merrow/engine/tests/ProcessFixture.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/testkit/CaptureSinks.hpp"

using namespace engine_test;

namespace {

namespace fs = std::filesystem;

// The host's bundle is a folder the test writes; the library decodes on a queue that runs only
// when the test drains it, as a real host's worker would run beside the main loop.
class RegistrationBesideTheLibraryTest : public ProcessTest {
protected:
    RegistrationBesideTheLibraryTest() {
        bundleDirectory = sandbox->documents() / "host-bots";
        fs::create_directories(bundleDirectory);
        useMainBundle();
    }

    fs::path bots() { return OVBotImportManager::shared()->botsDirectory(); }

    void write(const fs::path& file, const std::string& text) {
        ASSERT_TRUE(pf::FileManager::writeAtomic(file, text).ok()) << file;
    }

    // A new process whose library decodes on the test's queue, over an empty library.
    void newProcessDecodingLater() {
        endProcess();
        OVBotImportManager::shared()->setDecodeQueue(pf::DispatchQueue("test decode"));
        for (const auto& entry : fs::directory_iterator(bots())) {
            fs::remove(entry.path());
        }
    }

    // Runs the queued decodes, then the main loop, which takes their results.
    void runDecodes() {
        pf::DispatchQueue::drainManualQueues();
        clock.runUntilIdle();
    }
};

// The document of `text` with a control character in its middle, which JSON allows neither in
// a text nor between values: its identity still reads, the whole document does not decode.
std::string damaged(std::string text) {
    text.insert(text.size() / 2, "\x01");
    return text;
}

// The warnings the registrations of the bundled `file` logged of the library: those of the file's
// own contents ("kay.json: …", the test bots' loop of nodes), said at each registration, left out.
std::vector<std::string> libraryWarnings(const pf::test::LogCapture& logs, const std::string& file) {
    std::vector<std::string> found = warningsLogged(logs);
    std::erase_if(found, [&](const std::string& line) { return line.starts_with(file + ": "); });
    return found;
}

// What the library announced with kDidDecodeABotNotification.
struct Announcement {
    std::string id;
    bool whole = false;
    std::optional<std::int64_t> playedBuild;
    bool operator==(const Announcement&) const = default;
};

class Announcements {
public:
    std::vector<Announcement> heard;

private:
    pf::ObservationToken m_token = pf::NotificationCenter::defaultCenter()->addObserver(
        {}, kDidDecodeABotNotification, [this](const pf::Notification& notification) {
            Announcement a;
            a.id = pf::asString(notification.object).value_or("(no id)");
            if (const std::any* whole = notification.info(kDidDecodeABotWholeKey)) {
                a.whole = std::any_cast<bool>(*whole);
            }
            if (const std::any* played = notification.info(kDidDecodeABotPlayedBuildKey)) {
                a.playedBuild = std::any_cast<std::int64_t>(*played);
            }
            heard.push_back(a);
        });
};

}  // namespace

// A newer build (a download of an earlier process) still waiting for its decode when the host
// registers its bundled older build: the registration reads identities only and leaves the
// decode to the queue, which decodes that build once. The line that needs to know whether the
// newer build is a bot is said once the queue delivers it, once however often the file was
// registered meanwhile; an onlineWithDefault file, whose downloads are newer as a rule, has no
// line to wait for, and a newer build that turns out damaged is said as damaged alone.
TEST_F(RegistrationBesideTheLibraryTest, aNewerBuildWaitingForItsDecodeIsDecodedOnItsQueueAndSaidOnce) {
    struct Case {
        std::string uuid;
        bool fallback;
        bool newerDamaged;
    };
    const Case cases[] = {
        {"kay", false, false},
        {"lee", true, false},
        {"mo", false, true},
        {"ned", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uuid);
        newProcessDecodingLater();
        const std::string newer = botlib_test::largeBotJson(c.uuid, 2, 4'000);
        write(bots() / (c.uuid + "_2.json"), c.newerDamaged ? damaged(newer) : newer);
        write(bundleDirectory / (c.uuid + ".json"), botlib_test::largeBotJson(c.uuid, 1, 3));
        ASSERT_TRUE(manager()->initialize(delegate, false).ok());
        auto library = OVBotImportManager::shared();
        ASSERT_FALSE(library->isDecoded(c.uuid + "-2"));

        pf::test::LogCapture logs;
        const std::string file = c.uuid + ".json";
        const auto strategy = c.fallback ? OVBotFetchingStrategy::onlineWithDefault(std::nullopt, file)
                                         : OVBotFetchingStrategy::offline(file);
        for (int registration = 0; registration < 2; ++registration) {
            ASSERT_TRUE(manager()->registerBot(c.uuid, strategy).ok());
        }
        EXPECT_EQ(library->decodeCount(), 0u);
        EXPECT_FALSE(library->isDecoded(c.uuid + "-2"));
        EXPECT_TRUE(libraryWarnings(logs, file).empty()) << ::testing::PrintToString(warningsLogged(logs));

        // The damaged copy's own line, which each registration says again.
        auto saysDamaged = [&](const std::vector<std::string>& lines) {
            return lines.size() == 1 &&
                   lines[0].starts_with("The bot library's copy " + (bots() / (c.uuid + "_2.json")).string() +
                                        " cannot be read and is left out (");
        };
        runDecodes();
        EXPECT_EQ(library->decodeCount(), 1u);
        const std::vector<std::string> said = libraryWarnings(logs, file);
        if (c.newerDamaged) {
            EXPECT_TRUE(saysDamaged(said)) << ::testing::PrintToString(said);
            EXPECT_EQ(manager()->getLastestBot(c.uuid)->build, 1);
        } else if (c.fallback) {
            EXPECT_TRUE(said.empty()) << ::testing::PrintToString(said);
            EXPECT_EQ(manager()->getLastestBot(c.uuid)->build, 2);
        } else {
            EXPECT_EQ(
                said,
                std::vector<std::string>{
                    file + " holds build 1 of the bot \"" + c.uuid +
                    "\", but the bot library holds its build 2 (" + (bots() / (c.uuid + "_2.json")).string() +
                    "), which stays the one played in new conversations (those pinned to \"" + c.uuid +
                    "-1\" play build 1): raise \"build\" in the file above 2 to replace it."});
            EXPECT_EQ(manager()->getLastestBot(c.uuid)->build, 2);
        }

        // The next registration knows at once, and decodes nothing more.
        logs.clear();
        ASSERT_TRUE(manager()->registerBot(c.uuid, strategy).ok());
        if (c.newerDamaged) {
            EXPECT_TRUE(saysDamaged(libraryWarnings(logs, file)))
                << ::testing::PrintToString(warningsLogged(logs));
        } else {
            EXPECT_EQ(libraryWarnings(logs, file), said);
        }
        runDecodes();
        EXPECT_EQ(library->decodeCount(), 1u);
    }
}

// A registered file that replaces the library's damaged copy of its build announces the bot
// whole, whether it comes before initialize() (the copy still waiting for its decode) or after it
// (the copy found damaged already), so that a list that follows the announcement shows the bot.
TEST_F(RegistrationBesideTheLibraryTest, aReplacementOfADamagedCopyIsAnnouncedBeforeAndAfterTheStart) {
    struct Case {
        std::string uuid;
        bool registeredBeforeStart;
    };
    for (const Case& c : {Case{"kay", true}, Case{"lee", false}}) {
        SCOPED_TRACE(c.uuid);
        newProcessDecodingLater();
        const std::string text = botlib_test::largeBotJson(c.uuid, 1, 50);
        write(bots() / (c.uuid + "_1.json"), damaged(text));
        write(bundleDirectory / (c.uuid + ".json"), text);
        if (!c.registeredBeforeStart) {
            ASSERT_TRUE(manager()->initialize(delegate, false).ok());
            runDecodes();
            ASSERT_EQ(OVBotImportManager::shared()->botForUuid(c.uuid), nullptr);
        }
        Announcements announcements;
        pf::test::LogCapture logs;
        ASSERT_TRUE(manager()->registerBot(c.uuid, OVBotFetchingStrategy::offline(c.uuid + ".json")).ok());
        if (c.registeredBeforeStart) {
            ASSERT_TRUE(manager()->initialize(delegate, false).ok());
        }
        runDecodes();
        EXPECT_EQ(announcements.heard, (std::vector<Announcement>{{c.uuid + "-1", true, 1}}));
        ASSERT_NE(manager()->getLastestBot(c.uuid), nullptr);
        EXPECT_TRUE(OVBotImportManager::shared()->isDecoded(c.uuid + "-1"));
        const auto said = warningsLogged(logs);
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& line) {
            return line.find("it is replaced with") != std::string::npos;
        })) << ::testing::PrintToString(said);
    }
}

// A file of the library named by another program with escape sequences, a bell or line breaks is
// named with them escaped in every line and error of the registration beside it: nothing a
// terminal would run, no line that starts anew.
TEST_F(RegistrationBesideTheLibraryTest, aLibraryFileNamedWithControlCharactersIsQuotedEscaped) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"\x1B[2J\x1B[31mkay_10.json", "\\u001B[2J\\u001B[31mkay_10.json"},
        {"kay\nThe bot \"kay\" is registered.json", "kay\\nThe bot \"kay\" is registered.json"},
        {"kay\r\x07\xC2\x9B.json", "kay\\r\\u0007\\u009B.json"},
    };
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        for (const auto& entry : fs::directory_iterator(bots())) {
            fs::remove(entry.path());
        }
        // The odd file holds build 10 of "kay", above the bundle's build 9; the bundle's "zed"
        // takes its id.
        write(bots() / c.name, botlib_test::largeBotJson("kay", 10, 3));
        write(bundleDirectory / "kay.json", botlib_test::largeBotJson("kay", 9, 3));
        std::string other = botlib_test::largeBotJson("zed", 1, 3);
        other.replace(other.find("zed-1"), 5, "kay-10");
        write(bundleDirectory / "zed.json", other);

        pf::test::LogCapture logs;
        pf::test::DebugAssertionCapture assertions;
        EXPECT_TRUE(manager()->registerBot("kay", OVBotFetchingStrategy::offline("kay.json")).ok());
        auto refused = manager()->registerBot("zed", OVBotFetchingStrategy::offline("zed.json"));
        ASSERT_FALSE(refused.ok());
        std::vector<std::string> lines = logs.messages();
        for (const std::string& message : assertions.messages()) {
            lines.push_back(message);
        }
        lines.push_back(refused.error().localizedDescription);
        std::size_t naming = 0;
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find_first_of("\x1B\n\r\x07"), std::string::npos) << line;
            EXPECT_EQ(line.find("\xC2\x9B"), std::string::npos) << line;
            naming += line.find((bots() / c.shown).string()) != std::string::npos ? 1 : 0;
        }
        // The registration's warning and the refusal (its error and its assertion).
        EXPECT_EQ(naming, 3u) << ::testing::PrintToString(lines);
    }
}
