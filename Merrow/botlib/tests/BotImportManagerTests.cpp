/*
 * Tests the bot library, which reads bot files from the sandbox's Library/bots folder into a cache
 * keyed by bot id. Look-ups by uuid, the lists of bots and the bot a conversation plays are
 * checked after a reload or an import, since a file merely written into the folder is not in the
 * cache yet. An import copies an application's file into the folder under its own name and build;
 * loading a conversation's bot for the first time pins the conversation to that bot's id. The
 * later tests cover what is left out or refused, with the exact message, and the two rules for
 * file names and ids.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botlib/tests/BotLibFixture.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/storemodel/OVBotLookup.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/RemovedCurrentFolder.hpp"
#include "platform/testkit/UnwritableFolder.hpp"

namespace botlib_test {
namespace {

using BotImportManagerTest = BotLibTest;

// The ids keep the order of the list, so one comparison checks both which bots are there and how
// they are sorted. A bot without an id shows as "?" and makes the comparison fail readably.
std::vector<std::string> ids(const std::vector<OVBotImportManager::BotPtr>& bots) {
    std::vector<std::string> out;
    for (const auto& bot : bots) {
        out.push_back(bot->id.value_or("?"));
    }
    return out;
}

// The expected path is built from the sandbox and checked to be absent first, so its existence
// after the reload can only come from the library.
TEST_F(BotImportManagerTest, aMissingBotsDirectoryIsAnEmptyLibraryAndIsCreated) {
    const auto expected = pf::Sandbox::current()->library() / "bots";
    ASSERT_FALSE(pf::FileManager::exists(expected));

    library()->reloadCache();

    EXPECT_EQ(library()->botsDirectory(), expected);
    EXPECT_TRUE(pf::FileManager::isDirectory(expected));
    EXPECT_TRUE(library()->availableBots().empty());
    EXPECT_TRUE(library()->availableLatestBots().empty());
    EXPECT_EQ(library()->botForUuid("u1"), nullptr);
    // An unknown uuid gives 0. A bot may itself have build 0, as "z0" does further down, so 0
    // alone does not tell an absent bot from one at that build.
    EXPECT_EQ(library()->lastBotBuild("u1"), 0);
    // The conversation exists in the store but names a uuid that no file has, so null here is
    // about the bot and not about the conversation.
    EXPECT_EQ(library()->loadBot(addConversation("u1")), nullptr);
}

// The current API version is 3, so 1 and 3 pass and 4 does not. A file without a version is
// refused too, rather than being taken for an old one.
TEST_F(BotImportManagerTest, onlyFilesOfAnAcceptedApiVersionWithIdAndBuildEnterTheLibrary) {
    struct Case {
        std::string file;
        std::string json;
        // Holds for both ways in: reading the one file directly, and finding it again in the list
        // after a reload.
        bool accepted;
    } cases[] = {
        {"api1.json", botJson({.id = "api1", .uuid = "u", .apiVersion = 1}), true},
        {"api3.json", botJson({.id = "api3", .uuid = "u", .apiVersion = 3}), true},
        {"api4.json", botJson({.id = "api4", .uuid = "u", .apiVersion = 4}), false},
        {"noApi.json", botJson({.id = "noApi", .uuid = "u", .apiVersion = std::nullopt}), false},
        {"noId.json", R"({"nodes": [], "messages": [], "abTestingStrings": [], "rules": [], "inputs": [],
            "localizedStrings": [], "stringTranslations": [], "uuid": "u", "build": 1, "apiVersion": 3})",
         false},
        {"noBuild.json", R"({"nodes": [], "messages": [], "abTestingStrings": [], "rules": [], "inputs": [],
            "localizedStrings": [], "stringTranslations": [], "id": "noBuild", "apiVersion": 3})",
         false},
    };
    for (const auto& c : cases) {
        writeFile(botsDirectory() / c.file, c.json);
        // botFromFile() reads the file itself, so it answers here although no reload has put
        // anything in the cache.
        EXPECT_EQ(library()->botFromFile(botsDirectory() / c.file) != nullptr, c.accepted) << c.file;
    }
    library()->reloadCache();
    EXPECT_EQ(ids(library()->availableBots()), (std::vector<std::string>{"api1", "api3"}));
}

// Each stray entry fails for a different reason: bytes that are not JSON, a name without ".json",
// JSON that is not a bot, and a folder whose name looks like a bot file's.
TEST_F(BotImportManagerTest, strayFilesAndDirectoriesAreSkippedAndHiddenBotFilesAreRead) {
    writeBot("a.json", {.id = "a", .uuid = "u", .build = 1});
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end. One zero byte, two control bytes and the seven letters of "garbage" make 10.
    writeFile(botsDirectory() / ".DS_Store", std::string("\0\x01\x02garbage", 10));
    writeFile(botsDirectory() / "notes.txt", "not json");
    writeFile(botsDirectory() / "other.json", R"({"hello": "world"})");
    ASSERT_TRUE(pf::FileManager::createDirectories(botsDirectory() / "sub.json").ok());
    writeBot(".hidden.json", {.id = "hidden", .uuid = "v", .build = 2});

    library()->reloadCache();

    // The hidden file comes second because its build is 2 and the list goes by build. A leading
    // dot does not hide a bot file from the library.
    EXPECT_EQ(ids(library()->availableBots()), (std::vector<std::string>{"a", "hidden"}));
    EXPECT_EQ(library()->botFromFile(botsDirectory() / "missing.json"), nullptr);
}

// A FIFO in the bots folder used to block start-up, and a huge file was read whole before
// the decoder refused it: only regular files within the decoder's limit are read now.
TEST_F(BotImportManagerTest, specialAndOversizedFilesAreRefusedUnreadWithAWarning) {
    // The capture has to exist before the reload, as the warnings checked below are logged during
    // it.
    pf::test::LogCapture logs;
    ov::setLogsEnabled(true);
    writeBot("a.json", {.id = "a", .uuid = "u", .build = 1});
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing does
    // here. If the library opened the entry before looking at its type, this test would hang
    // instead of failing.
    ASSERT_EQ(::mkfifo((botsDirectory() / "fifo.json").c_str(), 0600), 0);
    writeFile(botsDirectory() / "huge.json", "");
    // One byte over the limit is the smallest size that must be refused. Growing the empty file
    // sets its size without the test having to write all those bytes.
    std::filesystem::resize_file(botsDirectory() / "huge.json", OVWMBot::documentLimits().maxBytes + 1);

    library()->reloadCache();

    EXPECT_EQ(ids(library()->availableBots()), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(logs.contains((botsDirectory() / "fifo.json").string() + ": not a regular file"))
        << ::testing::PrintToString(logs.messages());
    EXPECT_TRUE(logs.contains((botsDirectory() / "huge.json").string() + ": larger than " +
                              std::to_string(OVWMBot::documentLimits().maxBytes) + " bytes"))
        << ::testing::PrintToString(logs.messages());
    // The refusal of a file too large says what a bot file may hold and how to make it smaller.
    auto huge = library()->readBotFile(botsDirectory() / "huge.json");
    ASSERT_FALSE(huge.ok());
    // Only the end of the message is compared. The limit is spelled out in it as 16 MiB, so a
    // change of the decoder's limit means changing this text as well.
    EXPECT_TRUE(
        huge.error().localizedDescription.ends_with("bytes (a bot file holds at most 16 MiB: make it "
                                                    "smaller, for example by letting the messages that show "
                                                    "the same text name one text with their \"textId\")"))
        << huge.error().localizedDescription;
}

TEST_F(BotImportManagerTest, buildsOfOneUuidGiveTheNewestAndTheLatestListHasOneBotPerUuid) {
    writeBot("x5.json", {.id = "x5", .uuid = "x", .build = 5});
    writeBot("x1.json", {.id = "x1", .uuid = "x", .build = 1});
    writeBot("x2.json", {.id = "x2", .uuid = "x", .build = 2});
    writeBot("y3.json", {.id = "y3", .uuid = "y", .build = 3});
    writeBot("z0.json", {.id = "z0", .uuid = "z", .build = 0});

    library()->reloadCache();

    // The full list goes by ascending build across all uuids: 0, 1, 2, 3, 5. By file name "z0"
    // would come last, so its first place shows that names do not decide.
    EXPECT_EQ(ids(library()->availableBots()), (std::vector<std::string>{"z0", "x1", "x2", "y3", "x5"}));
    // Ordered by the lowest build each uuid has: z (0), x (1), y (3).
    EXPECT_EQ(ids(library()->availableLatestBots()), (std::vector<std::string>{"z0", "x5", "y3"}));
    ASSERT_NE(library()->botForUuid("x"), nullptr);
    EXPECT_EQ(library()->botForUuid("x")->id, "x5");
    // The highest build wins, not the last one written: build 5 of "x" was written first.
    EXPECT_EQ(library()->lastBotBuild("x"), 5);
    EXPECT_EQ(library()->lastBotBuild("y"), 3);
    EXPECT_EQ(library()->lastBotBuild("nobody"), 0);
}

// The cache has one place per id, so two files that share an id cannot both stay. Of builds 1 and
// 7 of the same uuid, 7 is kept.
TEST_F(BotImportManagerTest, twoFilesWithOneIdLeaveTheHigherBuild) {
    writeBot("a.json", {.id = "same", .uuid = "u", .build = 1});
    writeBot("b.json", {.id = "same", .uuid = "u", .build = 7});

    library()->reloadCache();

    ASSERT_EQ(library()->cache().size(), 1u);
    EXPECT_EQ(library()->cache().at("same")->build, 7);
}

// Builds of one bot that share an id: the highest build is the one kept, whether its file's name
// sorts before the older one's ("kay_10.json" before "kay_9.json") or after it, in every look-up
// and for a conversation pinned to that id. Only equal builds go by the name that sorts last.
TEST_F(BotImportManagerTest, theHighestBuildOfOneIdIsKeptWhateverItsFileIsNamed) {
    struct Case {
        std::string olderFile;
        std::int64_t older;
        std::string newerFile;
        std::int64_t newer;
        // The name written inside the bot that must survive. Ids and uuids are the same in both
        // files, so only this name tells which file won.
        std::string keptName;
    } cases[] = {
        {"kay_1.json", 1, "kay_2.json", 2, "newer"},
        {"kay_9.json", 9, "kay_10.json", 10, "newer"},
        {"kay_99.json", 99, "kay_100.json", 100, "newer"},
        {"b.json", 3, "a.json", 4, "newer"},
        {"a.json", 5, "b.json", 5, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.olderFile + " -> " + c.newerFile);
        // Without this, files of an earlier case would compete: "kay_100.json" holds build 100 and
        // would beat the builds 3 and 4 of the next case.
        std::filesystem::remove_all(botsDirectory());
        // The conversation is pinned to the older build, before the newer one arrives.
        writeBot(c.olderFile, {.id = "kay", .uuid = "kay", .build = c.older, .name = "older"});
        library()->reloadCache();
        const std::string pinned = addConversation("kay");
        // This first load is what pins the conversation: it stores the bot's id, not its build
        // number, in the conversation.
        ASSERT_NE(library()->loadBot(pinned), nullptr);
        EXPECT_EQ(conversation(pinned)->botId(), "kay");

        // With equal builds neither file is newer, so the second bot is named "b" after its file.
        // For "a.json" and "b.json", both at build 5, "b" is kept because its file name sorts
        // last.
        writeBot(c.newerFile,
                 {.id = "kay", .uuid = "kay", .build = c.newer, .name = c.older == c.newer ? "b" : "newer"});
        library()->reloadCache();

        ASSERT_EQ(library()->cache().size(), 1u);
        EXPECT_EQ(library()->cache().at("kay")->name, c.keptName);
        EXPECT_EQ(library()->botForUuid("kay")->build, c.newer);
        EXPECT_EQ(library()->lastBotBuild("kay"), c.newer);
        EXPECT_EQ(library()->availableLatestBots().at(0)->name, c.keptName);
        // The pin is an id, and the newer build has taken over that id, so the old conversation
        // now plays the newer build. A newer build with an id of its own would leave the
        // conversation where it was.
        ASSERT_NE(library()->loadBot(pinned), nullptr);
        EXPECT_EQ(library()->loadBot(pinned)->name, c.keptName);
        EXPECT_EQ(library()->loadBot(addConversation("kay"))->name, c.keptName);
    }
}

// A reload starts afresh rather than merging. If it merged, "a" would still be listed beside "b",
// although its file has been deleted.
TEST_F(BotImportManagerTest, reloadingReplacesTheWholeCache) {
    writeBot("a.json", {.id = "a", .uuid = "u", .build = 1});
    library()->reloadCache();
    ASSERT_TRUE(pf::FileManager::remove(botsDirectory() / "a.json").ok());
    writeBot("b.json", {.id = "b", .uuid = "u", .build = 2});

    library()->reloadCache();

    EXPECT_EQ(ids(library()->availableBots()), (std::vector<std::string>{"b"}));
}

// The builds have different ids here, so the pin holds the conversation to one of them. Build 2 is
// the newest at the first load and is stored; build 3 arrives later and does not displace it.
TEST_F(BotImportManagerTest, aConversationIsPinnedToTheNewestBuildAndKeepsIt) {
    writeBot("b1.json", {.id = "b1", .uuid = "u", .build = 1});
    writeBot("b2.json", {.id = "b2", .uuid = "u", .build = 2});
    library()->reloadCache();
    const std::string id = addConversation("u");

    auto first = library()->loadBot(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, "b2");
    EXPECT_EQ(conversation(id)->botId(), "b2");

    writeBot("b3.json", {.id = "b3", .uuid = "u", .build = 3});
    library()->reloadCache();
    auto again = library()->loadBot(id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id, "b2");
    // The uuid look-up already answers with build 3 while the conversation still plays build 2.
    // The two must not be swapped for one another in code that serves a running conversation.
    EXPECT_EQ(library()->botForUuid("u")->id, "b3");
}

// The conversation's uuid has a playable build, "b1", but its pin names "gone". There is no
// fallback to another build, and the pin is left as it was rather than being moved to "b1".
TEST_F(BotImportManagerTest, aConversationPinnedToAMissingBuildLoadsNothing) {
    writeBot("b1.json", {.id = "b1", .uuid = "u", .build = 1});
    library()->reloadCache();
    const std::string id = addConversation("u", "gone");

    EXPECT_EQ(library()->loadBot(id), nullptr);
    EXPECT_EQ(conversation(id)->botId(), "gone");
}

TEST_F(BotImportManagerTest, anUnknownConversationOrBotLoadsNothingAndWritesNothing) {
    writeBot("b1.json", {.id = "b1", .uuid = "u", .build = 1});
    library()->reloadCache();
    const std::string other = addConversation("someone-else");
    // Read after the conversation is added, since adding it changes the store itself. Equal
    // counters at the end then show that neither failed load saved anything.
    const auto counter = store()->changeCounter();

    EXPECT_EQ(library()->loadBot("no-such-conversation"), nullptr);
    EXPECT_EQ(library()->loadBot(other), nullptr);

    EXPECT_EQ(store()->changeCounter(), counter);
    // An empty bot id means not pinned yet. A failed load must leave it empty, so that the
    // conversation can still be pinned once a bot of its uuid is in the library.
    EXPECT_EQ(conversation(other)->botId(), "");
}

// Adds the application's side of an import: files that lie outside the bots folder until the
// library copies them.
class ImportTest : public BotImportManagerTest {
protected:
    // Writes a bot file into "bundle" under the sandbox's home, where a reload does not look.
    // Calling it again with the same name overwrites the file, which is how a test plays an
    // application shipping a new build.
    std::filesystem::path bundleFile(const std::string& name, const BotSpec& spec) {
        const auto directory = pf::Sandbox::current()->home() / "bundle";
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so
        // cannot be used in a function that returns a path.
        EXPECT_TRUE(pf::FileManager::createDirectories(directory).ok());
        writeFile(directory / name, botJson(spec));
        return directory / name;
    }
};

TEST_F(ImportTest, aHostBundleFileIsCopiedOnceUnderItsNameAndBuild) {
    const auto file = bundleFile("welcome.json", {.id = "w4", .uuid = "w", .build = 4});

    EXPECT_TRUE(library()->copyBotFileToWorkflowManagerBotsDirectory(file).ok());
    // The copy's name is the file's name without its extension, an underscore and the build inside
    // the file: "welcome.json" with build 4 becomes "welcome_4.json".
    const auto copy = botsDirectory() / "welcome_4.json";
    ASSERT_TRUE(pf::FileManager::exists(copy));
    EXPECT_EQ(ids(library()->availableBots()), (std::vector<std::string>{"w4"}));

    // A second import leaves the existing copy alone but still reloads the cache.
    writeFile(copy, botJson({.id = "w4-local", .uuid = "w", .build = 4}));
    writeBot("extra.json", {.id = "extra", .uuid = "e", .build = 1});
    EXPECT_TRUE(library()->copyBotFileToWorkflowManagerBotsDirectory(file).ok());

    // Two files, "welcome_4.json" and "extra.json": the second import added no third one. The
    // rewritten copy has another id but still the uuid "w" and build 4, so it counts as the
    // imported build and is kept.
    EXPECT_EQ(pf::FileManager::list(botsDirectory()).size(), 2u);
    EXPECT_EQ(library()->cache().count("w4-local"), 1u);
    // "extra.json" was written behind the library's back, so finding it proves that an import
    // reloads even when it has nothing to copy.
    EXPECT_EQ(library()->cache().count("extra"), 1u);
}

// The build is part of the copy's name, so a new build never overwrites the old copy.
// Conversations pinned to the id "w4" can therefore go on playing it while the uuid look-up moves
// to "w5".
TEST_F(ImportTest, aNewBuildOfAnImportedFileLandsBesideTheOldCopy) {
    EXPECT_TRUE(library()
                    ->copyBotFileToWorkflowManagerBotsDirectory(
                        bundleFile("welcome.json", {.id = "w4", .uuid = "w", .build = 4}))
                    .ok());
    // The same bundle file, overwritten with build 5.
    EXPECT_TRUE(library()
                    ->copyBotFileToWorkflowManagerBotsDirectory(
                        bundleFile("welcome.json", {.id = "w5", .uuid = "w", .build = 5}))
                    .ok());

    EXPECT_TRUE(pf::FileManager::exists(botsDirectory() / "welcome_4.json"));
    EXPECT_TRUE(pf::FileManager::exists(botsDirectory() / "welcome_5.json"));
    EXPECT_EQ(library()->botForUuid("w")->id, "w5");
}

TEST_F(ImportTest, aFileThatIsNotAPlayableBotIsNeitherCopiedNorReloaded) {
    const auto file = bundleFile("future.json", {.id = "f", .uuid = "f", .build = 1, .apiVersion = 4});
    writeBot("late.json", {.id = "late", .uuid = "l", .build = 1});

    auto copied = library()->copyBotFileToWorkflowManagerBotsDirectory(file);

    ASSERT_FALSE(copied.ok());
    EXPECT_EQ(copied.error().localizedDescription,
              "The bot's API version 4 is above the current API version 3: the bot needs a newer version of "
              "this framework. "
              "Update the framework, or use a build of the bot made for API version 3 or lower.");
    EXPECT_FALSE(pf::FileManager::exists(botsDirectory() / "future_1.json"));
    // "late.json" is a good bot file in the folder, yet the cache stays empty: a file refused for
    // its API version ends the import before any reload.
    EXPECT_TRUE(library()->cache().empty());
}

// A copy of the imported build that no longer reads as a bot (bytes written over it) would
// leave the bot missing at every start: the import replaces it. A copy that reads stays.
TEST_F(ImportTest, aDamagedCopyOfTheImportedBuildIsReplacedWithTheFile) {
    const auto file = bundleFile("welcome.json", {.id = "w4", .uuid = "w", .build = 4});
    ASSERT_TRUE(library()->copyBotFileToWorkflowManagerBotsDirectory(file).ok());
    const auto copy = botsDirectory() / "welcome_4.json";
    // The bytes are not valid UTF-8 and not JSON, unlike the third kind of damage below, which is
    // sound JSON that lacks the parts of a bot.
    const std::string random = "\x9c\x01\xfe{\"id\": \x7f garbage \xd8";
    for (const std::string& damage : {random, std::string(), std::string(R"({"id": "w4"})")}) {
        SCOPED_TRACE(pf::excerpt(damage));
        writeFile(copy, damage);
        library()->reloadCache();
        // Checks the starting point: after the reload the damaged copy has left the bot missing,
        // so the import alone can bring it back.
        ASSERT_EQ(library()->botForUuid("w"), nullptr);
        // Made after the reload, so that the messages checked below are the import's own and not
        // the reload's.
        pf::test::LogCapture logs;

        EXPECT_TRUE(library()->copyBotFileToWorkflowManagerBotsDirectory(file).ok());

        EXPECT_EQ(pf::FileManager::read(copy).value(), pf::FileManager::read(file).value());
        ASSERT_NE(library()->botForUuid("w"), nullptr);
        EXPECT_EQ(library()->botForUuid("w")->id, "w4");
        // The message is checked in two pieces, before and after the bracketed reason, because the
        // reason differs with each kind of damage.
        EXPECT_TRUE(logs.contains("The bot library's copy " + copy.string() + " cannot be read ("))
            << logs.messages().size();
        EXPECT_TRUE(
            logs.contains("): it is replaced with welcome.json, the application's file of its build 4."));
        // The import reloads after replacing the copy, which also clears the list of damaged
        // copies that the reload above had filled.
        EXPECT_TRUE(library()->damagedCopies().empty());
    }
}

// The bots directory that cannot take the copy: a file in the place of "bots" or of
// "Library", or a Library that the system refuses to write (also for root). The error names the
// folder, the reason and what to do, and the bot is not in the library.
TEST_F(ImportTest, anImportThatCannotBeCopiedIsAnErrorThatNamesTheFolderTheReasonAndTheRemedy) {
    const auto libraryFolder = pf::Sandbox::current()->library();
    const auto bots = libraryFolder / "bots";
    const std::string refusedRemedy = "Choose a home that can be written with pf::Sandbox::setHome().";
    const std::string inTheWay =
        "Remove what is in the way, or choose another home with pf::Sandbox::setHome().";
    struct Case {
        std::string name;
        std::function<void()> setUp;
        std::string reason;
        std::string remedy;
    } cases[] = {
        {"a file named bots",
         [&] {
             // A failing ASSERT returns from this lambda only, so the case would go on with its
             // setup half done.
             ASSERT_TRUE(pf::FileManager::createDirectories(libraryFolder).ok());
             writeFile(bots, "not a folder");
         },
         "a file of that name is in its place", inTheWay},
        {"a file named Library", [&] { writeFile(libraryFolder, "not a folder"); },
         "it cannot be made: " + libraryFolder.string() + " is not a folder", inTheWay},
        {"a Library that cannot be written",
         [&] { ASSERT_TRUE(pf::FileManager::createDirectories(libraryFolder).ok()); },
         "it cannot be made: Permission denied", refusedRemedy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a file as well as a folder, which matters because one case leaves a plain file
        // where the Library folder belongs.
        std::filesystem::remove_all(libraryFolder);
        const auto file = bundleFile("welcome.json", {.id = "w4", .uuid = "w", .build = 4});
        c.setUp();
        // Starts as a success, so that the check below fails if the import's result were never
        // assigned.
        pf::Result<void> copied = pf::Result<void>::success();
        {
            // The guard exists only for the case whose remedy is about refused writes, and only
            // within this block. It is gone before the checks and before the next case clears the
            // folder.
            std::optional<pf::test::UnwritableFolder> unwritable;
            if (c.remedy == refusedRemedy) {
                unwritable.emplace(libraryFolder);
            }
            copied = library()->copyBotFileToWorkflowManagerBotsDirectory(file);
        }
        ASSERT_FALSE(copied.ok());
        // Callers can tell this kind of error from others without reading its text.
        EXPECT_TRUE(OVBotImportManager::isLibraryNotWritable(copied.error()));
        EXPECT_EQ(copied.error().localizedDescription,
                  "The bot file welcome.json cannot be copied into the bot library " + bots.string() + ": " +
                      c.reason + ". " + c.remedy);
        EXPECT_EQ(library()->botForUuid("w"), nullptr);
    }
}

// The reload lists the bot copies it could not read, with the reason; other entries (hidden
// files, names that are not "*.json", folders of the library's own, copies of a newer API
// version) are no damage.
TEST_F(BotImportManagerTest, theReloadListsTheBotCopiesThatNoLongerRead) {
    writeBot("good_1.json", {.id = "g1", .uuid = "good", .build = 1});
    writeFile(botsDirectory() / "weather_3.json", "\x01\x02 not json");
    // A version above the current one is not damage: the file is intact and only needs a newer
    // framework, so it is absent from the list below although it is not playable.
    writeFile(botsDirectory() / "weather_4.json",
              botJson({.id = "w4", .uuid = "weather", .build = 4, .apiVersion = 9}));
    writeFile(botsDirectory() / ".hidden.json", "junk");
    writeFile(botsDirectory() / "notes.txt", "junk");

    library()->reloadCache();

    ASSERT_EQ(library()->damagedCopies().size(), 1u);
    EXPECT_EQ(library()->damagedCopies()[0].file, botsDirectory() / "weather_3.json");
    EXPECT_FALSE(library()->damagedCopies()[0].reason.empty());
    // The content cannot be read, so the uuid has to come from the file's name: "weather_3.json"
    // belongs to "weather". The name with its build, "weather_3", matches nothing.
    ASSERT_EQ(library()->damagedCopiesOf("weather").size(), 1u);
    EXPECT_EQ(library()->damagedCopiesOf("weather")[0].file, botsDirectory() / "weather_3.json");
    EXPECT_TRUE(library()->damagedCopiesOf("good").empty());
    EXPECT_TRUE(library()->damagedCopiesOf("weather_3").empty());
    EXPECT_EQ(OVBotImportManager::damagedCopyMessage(library()->damagedCopies()[0])
                  .rfind("The bot library's copy " + (botsDirectory() / "weather_3.json").string() +
                             " cannot be read and is left out (",
                         0),
              0u);
}

// A home named by a relative path while the current folder has been removed: the library cannot
// be made, and the error says so and what to do, rather than naming an empty path or something
// in the way.
TEST_F(ImportTest, aRelativeHomeWhoseCurrentFolderIsGoneSaysSo) {
    // Written while the test's own sandbox is still current, because after the change of home
    // there is no place to write it.
    const auto file = bundleFile("welcome.json", {.id = "w4", .uuid = "w", .build = 4});
    // The test's own sandbox, which holds the file, is kept while the relative home is current.
    const auto kept = pf::Sandbox::current();
    pf::test::RemovedCurrentFolder gone;
    ASSERT_TRUE(gone.removed());
    pf::test::LogCapture logs;
    // A relative home is resolved against the current folder, which no longer exists, so no folder
    // can be made below it.
    pf::Sandbox::setHome("relative-home");

    auto copied = library()->copyBotFileToWorkflowManagerBotsDirectory(file);

    ASSERT_FALSE(copied.ok());
    EXPECT_TRUE(OVBotImportManager::isLibraryNotWritable(copied.error()));
    EXPECT_EQ(
        copied.error().localizedDescription,
        "The bot file welcome.json cannot be copied into the bot library relative-home/Library/bots: it "
        "cannot be made: its path is relative and the current folder is gone (No such file or directory). "
        "Name the home by its absolute path with pf::Sandbox::setHome().");
    EXPECT_EQ(library()->botForUuid("w"), nullptr);
}

// Two bots of different uuids under one id ("survey-1"): the survey bot's copy and a download
// of "weather" that carries survey's id. The id stays with the bot whose file the library held
// first, whatever the files are named (so whatever the listing order); equal times go to the
// smaller uuid. The other file is left out and named, and no look-up, by uuid or by a pinned
// conversation, answers with a bot of another uuid.
TEST_F(BotImportManagerTest, anIdStaysWithTheBotTheLibraryHeldFirstWhateverTheFileNames) {
    namespace fs = std::filesystem;
    struct Case {
        std::string name;
        std::string surveyFile;
        std::string weatherFile;
        // How much earlier the survey file was written than the weather file (seconds).
        int surveyEarlierBy;
        std::string holder;  // the uuid that keeps the id
    } cases[] = {
        {"survey first, its file listed first", "survey_1.json", "weather_3.json", 3600, "survey"},
        {"survey first, its file listed last", "zz_survey.json", "aa_weather.json", 3600, "survey"},
        {"weather first, its file listed last", "survey_1.json", "weather_3.json", -3600, "weather"},
        {"weather first, its file listed first", "zz_survey.json", "aa_weather.json", -3600, "weather"},
        {"the same time, listed first", "zz_survey.json", "aa_weather.json", 0, "survey"},
        {"the same time, listed last", "survey_1.json", "weather_3.json", 0, "survey"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(botsDirectory());
        writeBot(c.surveyFile, {.id = "survey-1", .uuid = "survey", .build = 1, .name = "Survey"});
        writeBot(c.weatherFile, {.id = "survey-1", .uuid = "weather", .build = 3, .name = "Impostor"});
        // A build of weather with an id of its own. When survey keeps "survey-1", this build 2 is
        // what weather falls back to; when weather keeps it, build 3 is the newest.
        writeBot("weather_2.json", {.id = "weather-2", .uuid = "weather", .build = 2, .name = "Weather"});
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(botsDirectory() / c.weatherFile, now);
        // The times are set by hand because files written one after the other would differ by next
        // to nothing. A negative value puts the survey file an hour after the weather file; with 0
        // the times are equal and "survey" wins as the smaller uuid.
        fs::last_write_time(botsDirectory() / c.surveyFile, now - std::chrono::seconds(c.surveyEarlierBy));
        const bool surveyHolds = c.holder == "survey";
        const std::string pinnedSurvey = addConversation("survey", "survey-1");
        // Two conversations of different uuids are pinned to the same id. Only the one whose uuid
        // is the holder's may get a bot; the other must get none, even though the id is in the
        // cache.
        const std::string pinnedWeather = addConversation("weather", "survey-1");
        const std::string freshSurvey = addConversation("survey");

        library()->reloadCache();

        ASSERT_EQ(library()->cache().count("survey-1"), 1u);
        EXPECT_EQ(library()->cache().at("survey-1")->uuid, c.holder);
        auto survey = library()->botForUuid("survey");
        auto weather = library()->botForUuid("weather");
        if (surveyHolds) {
            ASSERT_NE(survey, nullptr);
            EXPECT_EQ(survey->name, "Survey");
            ASSERT_NE(weather, nullptr);
            EXPECT_EQ(weather->name, "Weather") << "the impostor build is not weather's newest";
        } else {
            // Survey's one file lost its id, and there is no other build to fall back to.
            EXPECT_EQ(survey, nullptr) << "survey has no build left, and never another bot";
            ASSERT_NE(weather, nullptr);
            EXPECT_EQ(weather->name, "Impostor");
        }
        // The bot each conversation plays, by name ("" for none).
        const std::pair<std::string, std::string> plays[] = {
            {pinnedSurvey, surveyHolds ? "Survey" : ""},
            {pinnedWeather, surveyHolds ? "" : "Impostor"},
            {freshSurvey, surveyHolds ? "Survey" : ""},
        };
        for (const auto& [conversationId, name] : plays) {
            auto loaded = library()->loadBot(conversationId);
            EXPECT_EQ(loaded ? loaded->name.value_or("?") : "", name)
                << conversation(conversationId)->botUuid();
        }
        // The build that was left out does not count: with survey as holder, weather's newest is 2
        // and not the 3 in the refused file.
        EXPECT_EQ(library()->lastBotBuild("weather"), surveyHolds ? 2 : 3);
        for (const auto& bot : library()->availableLatestBots()) {
            EXPECT_NE(bot->name, surveyHolds ? "Impostor" : "Survey");
        }

        const fs::path leftOut = botsDirectory() / (surveyHolds ? c.weatherFile : c.surveyFile);
        const fs::path holderFile = botsDirectory() / (surveyHolds ? c.surveyFile : c.weatherFile);
        ASSERT_EQ(library()->damagedCopies().size(), 1u);
        const auto& copy = library()->damagedCopies()[0];
        EXPECT_EQ(copy.file, leftOut);
        // Tells a readable file left out for its id from one that cannot be read, and goes with a
        // different message: this one names both bots, the id and the holder's file.
        EXPECT_TRUE(copy.idTaken);
        const std::string other = surveyHolds ? "weather" : "survey";
        EXPECT_EQ(
            OVBotImportManager::damagedCopyMessage(copy),
            "The bot library's copy " + leftOut.string() + " is left out: its bot \"" + other +
                "\" has the id \"survey-1\", which is the id of the bot \"" + c.holder +
                "\" in the bot library's file " + holderFile.string() +
                " (the library held that file first). One id names one bot: delete whichever of the two "
                "files does not belong in the library.");
    }
}

// Importing an application's file whose id a bot of another uuid holds in the library copies
// nothing, and says which id, which bots and which file.
TEST_F(ImportTest, aFileWithTheIdOfAnotherBotIsNotCopied) {
    // No reload comes before the import, so the import has to find the holder of the id in the
    // folder by itself. The last check finds that bot too, unlike after a refusal for the API
    // version, where the cache stays empty.
    writeBot("weather_3.json", {.id = "survey-1", .uuid = "weather", .build = 3, .name = "Impostor"});
    const auto file = bundleFile("survey.json", {.id = "survey-1", .uuid = "survey", .build = 1});

    auto copied = library()->copyBotFileToWorkflowManagerBotsDirectory(file);

    ASSERT_FALSE(copied.ok());
    EXPECT_EQ(
        copied.error().localizedDescription,
        "survey.json is not copied into the bot library: its bot \"survey\" has the id \"survey-1\", "
        "which is the id of the bot \"weather\" in the bot library's file " +
            (botsDirectory() / "weather_3.json").string() +
            ". One id names one bot: give survey.json an id of its own, or delete that file if it does not "
            "belong in the library.");
    EXPECT_FALSE(pf::FileManager::exists(botsDirectory() / "survey_1.json"));
    EXPECT_EQ(library()->botForUuid("survey"), nullptr);
    EXPECT_EQ(library()->botForUuid("weather")->name, "Impostor");
}

// A copy is named after the application's file, a download after its uuid: an application's
// file named like another bot's uuid would get the name of that bot's download. The copy is
// refused with the clash and what to rename, and the library keeps the download.
TEST_F(ImportTest, aFileWhoseCopyWouldTakeTheNameOfAnotherBotsFileIsNotCopied) {
    struct Case {
        std::string name;
        // Stored under "beta_1.json" whatever its build is. In the second case the name says build
        // 1 and the bot inside has build 7, so the clash is judged by the content and not by the
        // name.
        BotSpec held;  // the library's beta_1.json
    } cases[] = {
        {"a download of another uuid", {.id = "beta-1", .uuid = "beta", .build = 1, .name = "Beta"}},
        {"another build of the same uuid", {.id = "alpha-7", .uuid = "alpha", .build = 7, .name = "Seven"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(botsDirectory());
        writeBot("beta_1.json", c.held);
        const std::string held = botJson(c.held);
        // Name and build give the copy "beta_1.json", just the name that a download of uuid "beta"
        // at build 1 gets. The id "alpha-1" is free, so the name is the only thing in the way.
        const auto file = bundleFile("beta.json", {.id = "alpha-1", .uuid = "alpha", .build = 1});

        auto copied = library()->copyBotFileToWorkflowManagerBotsDirectory(file);

        ASSERT_FALSE(copied.ok());
        EXPECT_EQ(
            copied.error().localizedDescription,
            "beta.json is not copied into the bot library: its copy would be named " +
                (botsDirectory() / "beta_1.json").string() + ", and that file holds the bot \"" +
                c.held.uuid + "\" (build " + std::to_string(c.held.build) +
                "). Rename beta.json in the application's bundle (for example after its bot's uuid) so that "
                "its copy gets a name of its own.");
        EXPECT_EQ(pf::FileManager::list(botsDirectory()),
                  std::vector<std::filesystem::path>{botsDirectory() / "beta_1.json"});
        // Compared byte for byte, as a refusal must not touch the file that is already there.
        EXPECT_EQ(pf::FileManager::read(botsDirectory() / "beta_1.json").value(), held);
        EXPECT_EQ(library()->botForUuid(c.held.uuid)->name, c.held.name);
        EXPECT_EQ(library()->cache().count("alpha-1"), 0u);
    }
}

TEST_F(BotImportManagerTest, theBotLookupOfTheStoreModelAnswersFromTheCache) {
    writeBot("n1.json", {.id = "n1", .uuid = "named", .build = 1, .name = "Welcome bot"});
    library()->reloadCache();

    // The conversation is given nothing but a uuid, so the bot's name can reach it only through
    // OVBotLookup, which lets the store model ask for a bot without calling the library directly.
    OVChatConversation conversation("named");
    EXPECT_EQ(conversation.conversationDescription(), "Welcome bot");
    EXPECT_EQ(OVBotLookup::botForUuid("unknown"), nullptr);
}

// Any uuid gives a plain, visible file name of its own for its downloaded builds.
TEST(BotImportManager, aDownloadedBuildIsNamedAfterItsUuidAndBuild) {
    // Letters, digits, "-", "_" and inner dots stay; other bytes become "%XX", so "é" gives two of
    // them. A dot at the front is encoded too, which keeps the file visible and "../evil" inside
    // the folder. "%" itself becomes "%25", so a uuid that already contains "%20" cannot get the
    // name of one with a space.
    struct Case {
        std::string uuid;
        std::int64_t build;
        std::string name;
    } cases[] = {
        {"weather", 3, "weather_3.json"},
        {"bot-2_v.3", 12, "bot-2_v.3_12.json"},
        {" r ", 3, "%20r%20_3.json"},
        {"../evil", 1, "%2E.%2Fevil_1.json"},
        {".hidden", 1, "%2Ehidden_1.json"},
        {"caf\xc3\xa9", 1, "caf%C3%A9_1.json"},
        {std::string("a\0b%", 4), 1, "a%00b%25_1.json"},
        {"", 1, "_1.json"},
    };
    for (const auto& c : cases) {
        const std::string name = OVBotImportManager::downloadFileName(c.uuid, c.build);
        EXPECT_EQ(name, c.name) << c.uuid;
        EXPECT_TRUE(pf::FileManager::isPlainFileName(name)) << c.uuid;
    }
}

// Unlike a uuid, an id is not encoded to fit but refused. The longest one allowed has 128
// characters; "." and ".." are refused as whole names, while "..hidden" is an ordinary one.
TEST(BotImportManager, botIdsArePlainFileNames) {
    struct Case {
        std::string id;
        bool valid;
    } cases[] = {
        {"b1", true},       {"bot-2_v.3", true},    {std::string(128, 'a'), true},
        {"", false},        {".", false},           {"..", false},
        {"../evil", false}, {"a/b", false},         {std::string(129, 'a'), false},
        {"a b", false},     {"caf\xc3\xa9", false}, {std::string("a\0b", 3), false},
        {"..hidden", true}, {"C:\\x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OVBotImportManager::isValidBotId(c.id), c.valid) << c.id;
    }
}

}  // namespace
}  // namespace botlib_test
