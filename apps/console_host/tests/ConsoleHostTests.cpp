#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "Merrow/engine/OVManager.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "apps/console_host/ConsoleHost.hpp"
#include "apps/console_host/SampleHostAnswers.hpp"
#include "platform/store/StoreProvider.hpp"
#include "platform/testkit/EnvironmentVariable.hpp"
#include "platform/testkit/UnwritableFolder.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/store/FaultInjectingVfs.hpp"
#include "platform/testkit/store/OtherProcessStore.hpp"

using console_host::ConsoleHost;
using console_host::Options;

namespace {

class ConsoleHostTest : public pf::test::VirtualClockTest {
protected:
    // Runs the host on `answers` in virtual time; returns its exit status and fills `transcript`.
    int play(const std::string& answers, std::string& transcript, const std::string& bot = "welcome",
             const std::optional<std::string>& sandbox = std::nullopt) {
        std::istringstream in(answers);
        std::ostringstream out;
        auto host = std::make_shared<ConsoleHost>(in, out);
        Options options;
        options.answersFile = "(test)";
        options.botUuid = bot;
        options.sandbox = sandbox;
        const int status = host->run(options);
        transcript = out.str();
        return status;
    }

    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    // The bot's and the user's lines of a transcript ("bot: ...", "you: ..."), in order, without
    // their time stamps.
    static std::vector<std::string> conversationLines(const std::string& transcript) {
        std::vector<std::string> lines;
        std::istringstream in(transcript);
        for (std::string line; std::getline(in, line);) {
            const auto stamp = line.find("] ");
            const std::string said = stamp == std::string::npos ? line : line.substr(stamp + 2);
            if (said.rfind("bot: ", 0) == 0 || said.rfind("you: ", 0) == 0) {
                lines.push_back(said);
            }
        }
        return lines;
    }

    // The end of the process that played: what a next run finds is only what it stored.
    static void endProcess() {
        pf::StoreProvider::shared()->close();
        pf::ServiceContext::current().reset();
    }
};

// A data folder of the test's own, removed at its end.
struct DataFolder {
    DataFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "merrow-console-test-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        path = pattern;
    }
    ~DataFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string storeFile() const { return (path / "Documents" / ov::kWorkflowManagerFileName).string(); }
    std::filesystem::path path;
};

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const std::string kAnswers = "Ann\n1\n2\n1990-01-01\n2026-06-15\n12.5\n350\n1800\n4\n1\n1,2\nskip\nlinked\n";

}  // namespace

TEST_F(ConsoleHostTest, playsTheWelcomeBotAndTheSurveyOnAnAnswersFile) {
    std::string transcript;
    EXPECT_EQ(play(kAnswers, transcript), 0) << transcript;
    for (const char* part : {
             "[   0.80] bot is typing... (",
             "asks: a text (text), e.g. \"Your name\"",
             "bot: Nice to meet you, Ann. How do you feel today?",
             "    1. Great\n",
             "bot: Wonderful! Let me fetch your profile.",
             "[host] runs the task \"loadProfile\"",
             "[host] supplies the options of \"topic\"",
             "bot: Your level is gold. Which topic interests you?",
             "you: Food",
             "[host] context \"topic\" saved",
             "asks: a number (duration)",
             "you: Music, Sport",
             "bot: Thank you, Ann! The survey is over.\n",
             "(the conversation is over)",
         }) {
        EXPECT_TRUE(contains(transcript, part)) << part << "\n---\n" << transcript;
    }
    // The greeting is one of its two variants, typed for the time its length gives.
    EXPECT_TRUE(contains(transcript, "(0.85 s)\n[   1.65] bot: Hello! I am the Merrow sample bot.") ||
                contains(transcript, "(0.70 s)\n[   1.50] bot: Hi there! Welcome to Merrow."))
        << transcript;
}

TEST_F(ConsoleHostTest, playsTheTourBotToItsEnd) {
    std::string transcript;
    EXPECT_EQ(
        play("1\n2\nann@example.com\nA quiet day.\n1990-01-01\n2026-12-24\n4\n12.5\n350\n1800\n1,2\n2\n1,"
             "3\nskip\nlinked\n",
             transcript, "tour"),
        0)
        << transcript;
    for (const char* part : {
             "bot: Shall we begin?",
             "you: Summer",
             "asks: a text (email)",
             "[host] supplies the options of \"topics\"",
             "you: https://bots.example.com/tour/forest.png",
             "you: Music, Reading",
             "[host] runs the task \"findPhoto\"",
             "bot: https://bots.example.com/tour/photo.png",
             "bot: That was the whole tour. Thank you!",
             "(the conversation is over)",
         }) {
        EXPECT_TRUE(contains(transcript, part)) << part << "\n---\n" << transcript;
    }
}

TEST_F(ConsoleHostTest, asksAgainAfterAnAnswerItCannotUseAndStopsWhenTheAnswersRunOut) {
    std::string transcript;
    EXPECT_EQ(play("Ann\n7\n", transcript), 2);
    EXPECT_TRUE(contains(transcript, "Type one option number. Please answer again.")) << transcript;
    EXPECT_TRUE(contains(transcript, "(no more answers)")) << transcript;
}

// A date the store cannot hold (its milliseconds since 1970 do not fit in 64 bits) is refused
// as any other answer the host cannot use, and asked for again; the run goes on to its end.
TEST_F(ConsoleHostTest, aDateOutsideTheRangeThatCanBeStoredIsAskedForAgain) {
    std::string transcript;
    const std::string answers = "Ann\n1\n2\n2147483647-12-31\n-2147483648-01-01\n" + kAnswers.substr(8);
    EXPECT_EQ(play(answers, transcript), 0) << transcript;
    const std::string refused = "The date is outside the range that can be stored. Please answer again.\n";
    std::size_t count = 0;
    for (auto at = transcript.find(refused); at != std::string::npos; at = transcript.find(refused, at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 2u) << transcript;
    EXPECT_TRUE(contains(transcript, "you: 1990-01-01\n")) << transcript;
    EXPECT_FALSE(contains(transcript, "could not be stored")) << transcript;
}

// A year is read whole, never cut to fewer bits (292277026596 read as 219250468 would pass as a
// date that can be stored): each date below is asked for again with its reason, and the run goes
// on to its end with the next date.
TEST_F(ConsoleHostTest, aYearBeyondTheRangeIsRefusedWhateverItsDigits) {
    struct Case {
        std::string typed;
        std::string reason;
    };
    const std::string outside = "The date is outside the range that can be stored.";
    const std::string malformed = "Type a date as YYYY-MM-DD.";
    const std::vector<Case> cases{
        {"292277026596-12-04", outside},
        {"-292277026596-12-04", outside},
        {"4294967297-01-01", outside},
        {"+4294967297-01-01", outside},
        {"18446744073709551617-01-01", outside},
        {"000000000000000000000292278995-01-01", outside},
        {"300000001-01-01", outside},
        {"292278995-01-01", outside},
        {"-292275056-01-01", outside},
        {"1990-13-01", malformed},
        {"1990-01-4294967297", malformed},
        {"1990--01-01", malformed},
        {"+-1990-01-01", malformed},
        {"1990-01", malformed},
        {"1990-01-01x", malformed},
        {"-01-01", malformed},
    };
    std::string answers = "Ann\n1\n2\n";
    for (const Case& c : cases) {
        answers += c.typed + "\n";
    }
    // The next date, with leading zeros in every field, is taken.
    answers += "01990-001-01\n" + kAnswers.substr(19);
    std::string transcript;
    EXPECT_EQ(play(answers, transcript), 0) << transcript;
    std::size_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        at = transcript.find(c.reason + " Please answer again.\n", at);
        ASSERT_NE(at, std::string::npos) << transcript;
        ++at;
        EXPECT_FALSE(contains(transcript, "you: " + c.typed + "\n")) << transcript;
    }
    EXPECT_TRUE(contains(transcript, "you: 01990-001-01\n")) << transcript;
}

// A day the calendar does not have is asked for again, never stored as another day (1990-02-30
// as 1990-03-02); a leap day of a leap year is stored as the day that is shown.
TEST_F(ConsoleHostTest, aDayThatDoesNotExistIsAskedForAgain) {
    DataFolder folder;
    std::string transcript;
    const std::vector<std::string> missing{"1990-02-30", "1990-04-31", "1991-02-29", "1900-02-29",
                                           "2023-11-31"};
    std::string answers = "Ann\n1\n2\n";
    for (const auto& day : missing) {
        answers += day + "\n";
    }
    answers += "2000-02-29\n" + kAnswers.substr(19);
    EXPECT_EQ(play(answers, transcript, "welcome", folder.path.string()), 0) << transcript;
    const std::string refused = "There is no such day. Please answer again.\n";
    std::size_t count = 0;
    for (auto at = transcript.find(refused); at != std::string::npos; at = transcript.find(refused, at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, missing.size()) << transcript;
    for (const auto& day : missing) {
        EXPECT_FALSE(contains(transcript, "you: " + day)) << transcript;
    }
    EXPECT_TRUE(contains(transcript, "you: 2000-02-29\n")) << transcript;

    // The stored answer is the day shown: 2000-02-29 is 11016 days after 1970-01-01.
    auto conversation = OVManager::shared()->getChatConversation("console");
    ASSERT_NE(conversation, nullptr);
    std::vector<std::pair<std::string, double>> dates;
    for (const auto& message : conversation->allMessages()) {
        const auto content = message->messageContent();
        if (const auto* date = content.as<OVMessageContent::Date>(); date && !message->nodeId()) {
            dates.emplace_back(date->formattedValue, date->date.timeIntervalSince1970());
        }
    }
    ASSERT_FALSE(dates.empty());
    EXPECT_EQ(dates.front(), (std::pair<std::string, double>{"2000-02-29", 11016.0 * 86400.0}));
}

// An answer line longer than the host reads (an endless input such as /dev/zero) ends the run
// with one line once the limit is reached, instead of growing without end; a line at the limit
// is an answer as any other.
TEST_F(ConsoleHostTest, anAnswerLineLongerThanTheLimitEndsTheRunWithOneLine) {
    struct Case {
        std::size_t length;
        bool refused;
    };
    for (const auto& c :
         {Case{console_host::kMaxAnswerBytes, false}, Case{console_host::kMaxAnswerBytes + 1, true},
          Case{console_host::kMaxAnswerBytes * 8, true}}) {
        SCOPED_TRACE(c.length);
        std::string transcript;
        const int status = play(std::string(c.length, 'a') + "\n", transcript);
        const std::string said =
            "An answer is longer than 1048576 bytes: answers are one a line; the run ends.\n";
        EXPECT_EQ(status, 2);
        EXPECT_EQ(contains(transcript, said), c.refused) << transcript.substr(0, 2000);
        EXPECT_EQ(contains(transcript, "(no more answers)"), !c.refused) << transcript.substr(0, 2000);
        EXPECT_EQ(contains(transcript, "Nice to meet you, aaaa"), !c.refused);
        endProcess();
    }
}

// Without --sandbox the data lives in a new temporary folder: a TMPDIR that names a missing
// folder or a file, or a folder that cannot be written, is said on one line, with what to set,
// and the run ends with status 1.
TEST_F(ConsoleHostTest, anUnusableTemporaryFolderIsSaidOnOneLine) {
    DataFolder folder;
    const std::string file = (folder.path / "file").string();
    std::ofstream(file) << "not a folder";
    const std::string readOnly = (folder.path / "read-only").string();
    std::filesystem::create_directory(readOnly);
    struct Case {
        std::string tmpdir;
        std::string why;
    };
    const std::vector<Case> cases{
        {(folder.path / "missing").string(), "No such file or directory"},
        {file, "Not a directory"},
        {readOnly, "no folder can be made in it (Permission denied)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir);
        pf::test::UnwritableFolder unwritable(readOnly);
        pf::test::EnvironmentVariable tmpdir("TMPDIR", c.tmpdir);
        std::string transcript;
        EXPECT_EQ(play("", transcript), 1);
        EXPECT_EQ(transcript, "The temporary folder " + c.tmpdir + " (TMPDIR) cannot be used: " + c.why +
                                  ". Set TMPDIR to a folder that can be written, or choose a folder with "
                                  "--sandbox.\n");
    }
}

// An empty TMPDIR counts as unset, as the C library takes it: the data lives in /tmp, or in
// the folder the next variable names.
TEST_F(ConsoleHostTest, anEmptyTemporaryFolderVariableCountsAsUnset) {
    DataFolder folder;
    pf::test::EnvironmentVariable tmpdir("TMPDIR", "");
    pf::test::EnvironmentVariable tmp("TMP", std::nullopt);
    pf::test::EnvironmentVariable temp("TEMP", std::nullopt);
    pf::test::EnvironmentVariable tempdir("TEMPDIR", std::nullopt);
    auto found = console_host::temporaryFolder("--sandbox");
    ASSERT_TRUE(found.ok()) << found.error().localizedDescription;
    EXPECT_EQ(*found, "/tmp");
    {
        pf::test::EnvironmentVariable next("TMP", folder.path.string());
        found = console_host::temporaryFolder("--sandbox");
        ASSERT_TRUE(found.ok()) << found.error().localizedDescription;
        EXPECT_EQ(*found, folder.path);
    }
    std::string transcript;
    EXPECT_EQ(play("Ann\n", transcript), 2) << transcript;
    EXPECT_TRUE(contains(transcript, "Nice to meet you, Ann.")) << transcript;
}

TEST_F(ConsoleHostTest, anUnregisteredBotIsReported) {
    std::string transcript;
    EXPECT_EQ(play("", transcript, "nobody"), 1);
    EXPECT_TRUE(contains(transcript,
                         "This bot uuid \"nobody\" is not registered: the host registers it with "
                         "OVManager::shared()->registerBot()"))
        << transcript;
}

// A second host on a data folder that another program uses says so at once and leaves the
// folder alone; once the other has ended, the folder plays as ever.
TEST_F(ConsoleHostTest, aDataFolderInUseIsSaidAtTheStartAndLeftAlone) {
    DataFolder folder;
    std::filesystem::create_directories(folder.path / "Documents");
    pf::test::OtherProcessStore other(pf::StoreConfiguration::file(
        folder.storeFile(), ov::workflowManagerVersion, ov::workflowManagerSchema()));
    ASSERT_TRUE(other.opened());
    const pid_t holder = other.pid();
    const std::string before = fileBytes(folder.storeFile());

    std::string transcript;
    EXPECT_EQ(play(kAnswers, transcript, "welcome", folder.path.string()), 1);
    EXPECT_TRUE(
        contains(transcript, "The data folder " + folder.path.string() + " is in use by another program"))
        << transcript;
    EXPECT_TRUE(contains(transcript, "(process " + std::to_string(holder) + ")")) << transcript;
    EXPECT_FALSE(contains(transcript, "pf::Sandbox::setHome"))
        << "the host names its own option: " << transcript;
    EXPECT_FALSE(contains(transcript, "bot:")) << transcript;
    EXPECT_EQ(fileBytes(folder.storeFile()), before);

    other.release();
    EXPECT_EQ(play(kAnswers, transcript, "welcome", folder.path.string()), 0) << transcript;
}

// An answer typed in Latin-1 is shown and stored the way a text field shows it: the bytes
// that are not UTF-8 become U+FFFD, and the bot goes on with that answer.
TEST_F(ConsoleHostTest, anAnswerThatIsNotUtf8IsStoredAsShown) {
    DataFolder folder;
    std::string transcript;
    EXPECT_EQ(play("caf\xe9\n", transcript, "welcome", folder.path.string()), 2) << transcript;
    const std::string shown = "caf\xEF\xBF\xBD";
    EXPECT_TRUE(contains(transcript, "you: " + shown + "\n")) << transcript;
    EXPECT_TRUE(contains(transcript, "Nice to meet you, " + shown + ".")) << transcript;
    auto conversation = OVManager::shared()->getChatConversation("console");
    ASSERT_NE(conversation, nullptr);
    std::vector<std::string> answers;
    for (const auto& message : conversation->allMessages()) {
        if (!message->nodeId()) {
            answers.push_back(message->messageContent().as<OVMessageContent::Text>()->text);
        }
    }
    EXPECT_EQ(answers, std::vector<std::string>{shown});
}

// On a disk that fills up while the conversation plays, the host ends with a clear error once
// the engine's writes keep failing, instead of waiting for ever.
TEST_F(ConsoleHostTest, aFullDiskEndsTheRunWithAClearError) {
    bool engineWriteFailed = false;
    for (std::int64_t nth = 20; nth <= 120 && !engineWriteFailed; nth += 20) {
        SCOPED_TRACE("write " + std::to_string(nth));
        DataFolder folder;
        pf::test::FaultInjectingVfs faults;
        faults.failWrite(nth, pf::test::FaultInjectingVfs::Fault::diskFull);
        std::string transcript;
        const int status = play(kAnswers, transcript, "welcome", folder.path.string());
        pf::StoreProvider::shared()->close();
        pf::ServiceContext::current().reset();
        if (faults.armed()) {
            continue;  // the run ended before that write
        }
        EXPECT_EQ(status, 1) << transcript;
        engineWriteFailed = contains(transcript, "The store cannot be written (");
        if (engineWriteFailed) {
            EXPECT_TRUE(contains(transcript, ": the conversation cannot go on.")) << transcript;
        }
    }
    EXPECT_TRUE(engineWriteFailed);
}

// A home that cannot be written is said at the start, whether its folders are there yet or
// not, and nothing plays; so is a kept home whose bots library is gone and cannot be filled
// again, a home that is not there and cannot be made, and a home that is not a folder. Each
// says how to go on: another folder, chosen with --sandbox. The folders are unwritable for
// root too (see UnwritableFolder).
TEST_F(ConsoleHostTest, aHomeThatCannotHoldTheDataIsSaidAtTheStart) {
    const std::string storeFile = std::string("/Documents/") + ov::kWorkflowManagerFileName;
    const std::string readOnlyEnd = ". Choose a folder that can be written with --sandbox.\n";
    const std::string anotherEnd = ". Choose another folder with --sandbox.\n";
    // A home that is not there, whose making the unwritable folder "parent" refuses.
    const auto notMadeInParent = [&](const std::string& folder, const std::string& home) {
        return "The data folder " + home + " cannot be made in " + folder + "/parent: Permission denied" +
               readOnlyEnd;
    };
    struct Case {
        const char* name;
        const char* home;                     // within the test's folder
        bool there;                           // the home is made before the run
        bool played;                          // a run played on it before, and its bots library is gone
        std::vector<const char*> made;        // folders made in the home
        std::vector<const char*> unwritable;  // folders that cannot be written, within the test's folder
        // What the host says, given the test's folder and the home.
        std::function<std::string(const std::string& folder, const std::string& home)> said;
    };
    const std::vector<Case> cases{
        {"a new home that cannot be written",
         "home",
         true,
         false,
         {},
         {"home"},
         [&](const std::string&, const std::string& home) {
             return "The data folder " + home + " is read-only: the folder " + home +
                    "/Documents cannot be made: Permission denied" + readOnlyEnd;
         }},
        {"a home whose Documents is there and cannot be written",
         "home",
         true,
         false,
         {"Documents", "Library"},
         {"home", "home/Documents"},
         [&](const std::string&, const std::string& home) {
             return "The data folder " + home + " is read-only: the store file " + home + storeFile +
                    " cannot be written: Permission denied" + readOnlyEnd;
         }},
        {"a kept home whose Library cannot be written and whose bots library is gone",
         "home",
         true,
         true,
         {},
         {"home/Library"},
         [&](const std::string&, const std::string& home) {
             return "The bots library " + home +
                    "/Library/bots lacks the bots \"welcome\", \"survey\" and \"tour\": the application's "
                    "files cannot be copied into it" +
                    readOnlyEnd;
         }},
        {"a home that is not there, in a folder that cannot be written",
         "parent/home",
         false,
         false,
         {},
         {"parent"},
         notMadeInParent},
        {"a home that is not there, two levels below a folder that cannot be written",
         "parent/below/home",
         false,
         false,
         {},
         {"parent"},
         notMadeInParent},
        {"a home under a file",
         "file/home",
         false,
         false,
         {},
         {},
         [&](const std::string& folder, const std::string& home) {
             return "The data folder " + home + " cannot be made: " + folder + "/file is not a folder" +
                    anotherEnd;
         }},
        {"a home under a link to nothing",
         "link/home",
         false,
         false,
         {},
         {},
         [&](const std::string& folder, const std::string& home) {
             return "The data folder " + home + " cannot be made: " + folder + "/link is not a folder" +
                    anotherEnd;
         }},
        {"a home that is a file",
         "file",
         false,
         false,
         {},
         {},
         [&](const std::string&, const std::string& home) {
             return "The data folder " + home + " is not a folder" + anotherEnd;
         }},
        {"a home in a folder that takes no new folder",
         "/proc/merrow-console-test",
         false,
         false,
         {},
         {},
         [&](const std::string&, const std::string& home) {
             return "The data folder " + home + " cannot be made in /proc: No such file or directory" +
                    anotherEnd;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder folder;
        std::ofstream(folder.path / "file") << "not a folder";
        std::filesystem::create_symlink(folder.path / "nothing", folder.path / "link");
        std::filesystem::create_directories(folder.path / "parent");
        const auto home = folder.path / c.home;
        if (c.there) {
            std::filesystem::create_directories(home);
        }
        std::error_code ignored;
        const bool existed =
            std::filesystem::symlink_status(home, ignored).type() != std::filesystem::file_type::not_found;
        std::string transcript;
        if (c.played) {
            ASSERT_EQ(play("", transcript, "welcome", home.string()), 2) << transcript;
            endProcess();
            std::filesystem::remove_all(home / "Library" / "bots");
        }
        for (const char* made : c.made) {
            std::filesystem::create_directories(home / made);
        }
        {
            std::vector<std::unique_ptr<pf::test::UnwritableFolder>> unwritable;
            for (const char* name : c.unwritable) {
                unwritable.push_back(std::make_unique<pf::test::UnwritableFolder>(folder.path / name));
            }
            EXPECT_EQ(play(kAnswers, transcript, "welcome", home.string()), 1);
        }
        EXPECT_EQ(transcript, c.said(folder.path.string(), home.string()));
        if (!existed) {
            EXPECT_FALSE(std::filesystem::exists(home));
        }
        endProcess();
    }
}

// A kept data folder whose bots library was removed between two runs, while an answer waits
// for the bot (the program ended before the bot took it up): the next run fills the library
// again from the application's files and the bot answers in that run.
TEST_F(ConsoleHostTest, aBotsLibraryRemovedBetweenRunsIsFilledAgainAndTheWaitingAnswerIsAnswered) {
    DataFolder folder;
    std::string transcript;
    ASSERT_EQ(play("", transcript, "welcome", folder.path.string()), 2) << transcript;
    ASSERT_TRUE(contains(transcript, "asks: a text (text)")) << transcript;
    // The answer is stored, as the host stores it, and the program ends before the bot reads it.
    auto store = OVManager::defaultStore();
    auto conversation = OVManager::shared()->getChatConversation("console");
    ASSERT_NE(conversation, nullptr);
    auto answer = std::make_shared<OVChatMessage>();
    answer->setIsFromServer(false);
    answer->setSendingDate(pf::Date::now());
    ASSERT_TRUE(store
                    ->write([&] {
                        ASSERT_TRUE(answer->trySetContent(OVMessageContent::text("Ann")).ok());
                        conversation->messages().append(answer);
                    })
                    .ok());
    endProcess();
    std::filesystem::remove_all(folder.path / "Library" / "bots");

    EXPECT_EQ(play("", transcript, "welcome", folder.path.string()), 2) << transcript;
    EXPECT_TRUE(contains(transcript, "(the stored conversation goes on)")) << transcript;
    const auto lines = conversationLines(transcript);
    ASSERT_EQ(lines.size(), 4u) << transcript;
    EXPECT_EQ(lines[1], "bot: What is your name?");
    EXPECT_EQ(lines[2], "you: Ann");
    EXPECT_EQ(lines[3], "bot: Nice to meet you, Ann. How do you feel today?");
    EXPECT_FALSE(std::filesystem::is_empty(folder.path / "Library" / "bots"));
}

// A kept data folder whose library copy of the welcome bot no longer reads: random bytes over
// it are mended from the application's file and the run plays; a copy that cannot be replaced (a
// folder in its place) is named, rather than the data folder blamed.
TEST_F(ConsoleHostTest, aDamagedCopyInTheBotsLibraryIsMendedOrNamed) {
    DataFolder folder;
    std::string transcript;
    ASSERT_EQ(play("", transcript, "welcome", folder.path.string()), 2) << transcript;
    endProcess();
    const auto copy = folder.path / "Library" / "bots" / "welcome_1.json";
    std::ofstream(copy, std::ios::trunc) << "\x8f\x01 random bytes \xfe";

    EXPECT_EQ(play("", transcript, "welcome", folder.path.string()), 2) << transcript;
    EXPECT_TRUE(contains(transcript, "(the stored conversation goes on)")) << transcript;
    endProcess();

    std::filesystem::remove(copy);
    std::filesystem::create_directories(copy / "inside");
    EXPECT_EQ(play("", transcript, "welcome", folder.path.string()), 1) << transcript;
    EXPECT_TRUE(transcript.starts_with(
        "The bots library holds a copy of the bot \"welcome\" that cannot be read: " + copy.string() + " ("))
        << transcript;
    EXPECT_TRUE(transcript.ends_with("). Delete that file, or choose another folder with --sandbox.\n"))
        << transcript;
}

// A kept conversation resumed by a later run is shown again as it was stored: the bot's lines
// and the user's answers between them, as answers given live show; the answers of the new run
// follow, each shown once.
TEST_F(ConsoleHostTest, aResumedConversationShowsTheStoredAnswersBesideTheBotsLines) {
    DataFolder folder;
    std::string first;
    // The name, the feeling, then no answer to the topic.
    ASSERT_EQ(play("Ann\n1\n", first, "welcome", folder.path.string()), 2) << first;
    const auto before = conversationLines(first);
    ASSERT_EQ(before.size(), 8u) << first;
    EXPECT_EQ(before[2], "you: Ann");
    EXPECT_EQ(before[3], "bot: Nice to meet you, Ann. How do you feel today?");
    EXPECT_EQ(before[4], "you: Great");
    endProcess();

    std::string second;
    EXPECT_EQ(play(kAnswers.substr(std::string("Ann\n1\n").size()), second, "welcome", folder.path.string()),
              0)
        << second;
    EXPECT_TRUE(contains(second, "(the stored conversation goes on)\n")) << second;
    const auto after = conversationLines(second);
    ASSERT_GT(after.size(), before.size()) << second;
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + before.size()), before) << second;
    EXPECT_EQ(after[before.size()], "you: Food") << second;
    EXPECT_EQ(std::count(after.begin(), after.end(), "you: Ann"), 1) << second;
    EXPECT_EQ(std::count(after.begin(), after.end(), "you: Food"), 1) << second;
    EXPECT_EQ(after.back(), "bot: Thank you, Ann! The survey is over.") << second;
    endProcess();

    // Over, it is shown again whole: every kind of answer as it showed when given. It is not
    // said to go on: it is said to be shown again, then over.
    std::string third;
    EXPECT_EQ(play("", third, "welcome", folder.path.string()), 0) << third;
    EXPECT_EQ(conversationLines(third), after) << third;
    EXPECT_FALSE(contains(third, "goes on")) << third;
    const auto shownAgain = third.find("] (the stored conversation is shown again)\n");
    ASSERT_NE(shownAgain, std::string::npos) << third;
    EXPECT_LT(shownAgain, third.find("bot: ")) << third;
    const std::string end = "] (the conversation is over)\n";
    EXPECT_TRUE(third.size() > end.size() && third.ends_with(end)) << third;
}

TEST(ConsoleHostArguments, parsesItsOptionsAndRejectsOthers) {
    std::string error;
    auto options = console_host::parseArguments({"--answers", "a.txt", "--bot", "survey", "--logs"}, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->answersFile, "a.txt");
    EXPECT_EQ(options->botUuid, "survey");
    EXPECT_TRUE(options->logs);
    EXPECT_TRUE(console_host::parseArguments({"--help"}, error)->help);
    EXPECT_FALSE(console_host::parseArguments({"--answers"}, error));
    EXPECT_EQ(error, "The option --answers needs a value.");
    EXPECT_FALSE(console_host::parseArguments({"--sandbox", ""}, error));
    EXPECT_EQ(
        error,
        "The option --sandbox needs a folder, not an empty name: give the folder to keep the data in, or "
        "leave the option out for a new temporary one.");
    EXPECT_FALSE(console_host::parseArguments({"--fast"}, error));
    EXPECT_EQ(error, "Unknown option: --fast. See --help.");
    EXPECT_NE(console_host::usage().find("--answers FILE"), std::string::npos);
}
