// Conversations that cannot go on say so: one whose bot the bot library lacks (a conversation
// imported into another installation), and a choice whose options come from the host and get
// none. Each is said once per start, in a line that names the conversation and what to call,
// whatever the log switch says; a start asks the host for the missing options again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/engine/tests/ProcessFixture.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"

using namespace engine_test;

namespace {

class StalledConversationTest : public ProcessTest {
protected:
    // Continues in another installation: a new process on a home of its own, with no store
    // and an empty bot library.
    void moveToInstallation(const std::string& name) {
        sandbox = std::make_shared<pf::Sandbox>(home / name);
        endProcess();
    }

    // Continues in another installation `name` whose host has a delegate (when `delegated`)
    // that answers options requests with `answer`, and initialises the framework there.
    void initializeInstallation(const std::string& name, bool delegated,
                                std::optional<OVWorkflowManagerDataSourceResponse> answer) {
        moveToInstallation(name);
        delegate->optionsAnswer = std::move(answer);
        std::weak_ptr<OVManagerDelegate> host;
        if (delegated) {
            host = delegate;
        }
        EXPECT_TRUE(manager()->initialize(host, false).ok());
    }

    // Plays the welcome conversation `id`, answering every question, until it asks the
    // question of node `node`.
    bool playUntilAsked(const std::string& id, const std::string& node) {
        return playUntil([&] {
            auto question = pendingQuestion(id);
            if (question && question->nodeId() == node) {
                return true;
            }
            if (question) {
                answer(id, sampleAnswer(*question));
            }
            return false;
        });
    }

    // A write of the conversation that changes nothing the user sees.
    void touch(const std::string& id) {
        auto stored = conversation(id);
        ASSERT_NE(stored, nullptr);
        ASSERT_TRUE(store()->write([&] { stored->setUpdatedAt(pf::Date::now()); }).ok());
    }

    // Lets the conversation `id` run, change once more with `touch()` and run again, then gives
    // the entries of `logs` about `text`.
    std::vector<pf::LogEntry> entriesAfterAChange(const pf::test::LogCapture& logs, const std::string& id,
                                                  const std::string& text) {
        clock.advance(30);
        touch(id);
        clock.advance(30);
        return entriesAbout(logs, text);
    }

    static std::vector<pf::LogEntry> entriesAbout(const pf::test::LogCapture& logs, const std::string& text) {
        std::vector<pf::LogEntry> found;
        for (const pf::LogEntry& entry : logs.entries()) {
            if (entry.message.find(text) != std::string::npos) {
                found.push_back(entry);
            }
        }
        return found;
    }

    static std::size_t occurrences(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
            ++count;
        }
        return count;
    }

    const std::filesystem::path home = sandbox->home();
};

}  // namespace

// A conversation exported in one installation and imported into another that has not
// registered its bot: the engine says once per start that it cannot go on, with the stored
// answer kept; once the bot is registered, the conversation goes on at its next change or at the
// next start. A conversation that played a build needs that build; one not started yet, any.
TEST_F(StalledConversationTest,
       aConversationWhoseBotTheLibraryLacksSaysSoOncePerStartAndGoesOnOnceItIsThere) {
    const std::string goesOn =
        ". Once the library holds it, the conversation goes on at its next change or at the next start "
        "(OVManager::initialize(), or start() after stop()).";
    struct Case {
        const char* name;
        bool played;         // exported while it asked its first question, else before its bot started
        bool goesOnByStart;  // after the registration: taken up by a start, else by a change
        std::string error;
        std::string next;  // the node of the bot message that shows it went on
    };
    const std::vector<Case> cases{
        {"answered in the other installation", true, false,
         "The conversation \"c1\" cannot go on: it plays the build \"welcome-1\" of the bot \"welcome\", and "
         "the bot library holds no copy of that build. Register the bot with OVManager::registerBot() from a "
         "file of that build" +
             goesOn,
         "mood"},
        {"not started yet", false, true,
         "The conversation \"c1\" cannot go on: the bot library holds no build of its bot \"welcome\". "
         "Register the bot with OVManager::registerBot(): a file of the application is copied into the "
         "library at once, a bot to download is downloaded when a conversation of it is created" +
             goesOn,
         "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moveToInstallation(std::string(c.name) + "/first");
        ASSERT_TRUE(manager()->initialize(delegate, false).ok());
        registerSampleBots();
        create("welcome", "c1");
        if (c.played) {
            ASSERT_TRUE(playUntil([&] { return pendingQuestion("c1") != nullptr; }));
        }
        const auto document = manager()->exportChatConversation("c1");
        ASSERT_TRUE(document);

        // The other installation, logs off: its start is followed by the import.
        moveToInstallation(std::string(c.name) + "/second");
        ASSERT_TRUE(manager()->initialize(delegate, false).ok());
        std::optional<pf::test::LogCapture> logs;
        logs.emplace();
        ASSERT_TRUE(manager()->importChatConversation(document).ok());
        clock.advance(10);
        const std::size_t stored = conversation("c1")->messages().count();
        if (c.played) {
            answer("c1", OVMessageContent::text("Ann"));
            clock.advance(10);
            EXPECT_FALSE(conversation("c1")->messages().last()->nodeId());
        }
        touch("c1");
        clock.advance(10);
        auto reports = entriesAbout(*logs, "cannot go on");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].level, pf::LogLevel::Error);
        EXPECT_EQ(reports[0].message, c.error);
        EXPECT_EQ(conversation("c1")->messages().count(), stored + (c.played ? 1 : 0));

        // A start says it again, once, to the sinks set before it.
        logs.emplace();
        manager()->stop();
        ASSERT_TRUE(manager()->start().ok());
        clock.advance(10);
        touch("c1");
        clock.advance(10);
        reports = entriesAbout(*logs, "cannot go on");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, c.error);

        EXPECT_TRUE(manager()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json")).ok());
        logs.emplace();
        if (c.goesOnByStart) {
            manager()->stop();
            EXPECT_TRUE(manager()->start().ok());
            EXPECT_TRUE(entriesAbout(*logs, "cannot go on").empty());
            logs.emplace();
        } else {
            touch("c1");
        }
        ASSERT_TRUE(playUntil(
            [&] {
                auto last = conversation("c1")->messages().last();
                return last && last->nodeId() == c.next;
            },
            30));
        if (c.played) {
            EXPECT_EQ(conversation("c1")->botContextValue().count("name"), 1u);
        }
        clock.advance(10);
        EXPECT_TRUE(entriesAbout(*logs, "cannot go on").empty());
        logs.reset();
    }
}

// The welcome bot's topic list takes its options from the host. With no host delegate, or one
// that gives no option, the question shows with nothing to choose, and one warning says which
// input and what the host must implement; options given show and say nothing.
TEST_F(StalledConversationTest, aChoiceWhoseOptionsComeFromTheHostAndGetNoneSaysSoOnce) {
    const std::string implement =
        ". Answer them in OVManagerDelegate::managerFetchExternalInputOptions(), in the delegate given to "
        "OVManager::initialize(), with OVWorkflowManagerDataSourceResponse::customInputOptions() and at "
        "least one option.";
    const std::string asks =
        "The conversation \"c1\" asks the question of input \"i-topic\" (context key \"topic\") with nothing "
        "to choose: its options come from the host, and ";
    struct Case {
        const char* name;
        bool delegated;
        std::optional<OVWorkflowManagerDataSourceResponse> answer;
        std::size_t options;
        std::optional<std::string> warning;
    };
    const std::vector<Case> cases{
        {"no delegate", false, std::nullopt, 0, asks + "no host delegate is set" + implement},
        {"the default answer", true, OVWorkflowManagerDataSourceResponse::default_(), 0,
         asks + "the host's delegate gave none" + implement},
        {"an empty list", true, OVWorkflowManagerDataSourceResponse::customInputOptions({}), 0,
         asks + "the host's delegate gave none" + implement},
        {"options", true,
         OVWorkflowManagerDataSourceResponse::customInputOptions({OVInputOption(
             "Travel", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("travel"))}),
         1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        initializeInstallation(c.name, c.delegated, c.answer);
        pf::test::LogCapture logs;
        registerSampleBots();
        create("welcome", "c1");
        ASSERT_TRUE(playUntilAsked("c1", "topic"));
        clock.advance(30);
        EXPECT_EQ(pendingQuestion("c1")->inputChoice()->liveOptions().size(), c.options);
        const auto warnings = entriesAbout(logs, "with nothing to choose");
        if (!c.warning) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].level, pf::LogLevel::Warning);
        EXPECT_EQ(warnings[0].message, *c.warning);
    }
}

// The host's delegate is held weakly: one given as a temporary is gone once initialize()
// returns, and the warning says so rather than that no delegate was set.
TEST_F(StalledConversationTest, aDelegateGivenAsATemporaryIsGoneAndTheWarningSaysWhy) {
    moveToInstallation("temporary");
    EXPECT_TRUE(manager()->initialize(std::make_shared<RecordingDelegate>(), false).ok());
    EXPECT_EQ(manager()->delegate(), nullptr);
    EXPECT_TRUE(manager()->delegateWasReleased());
    pf::test::LogCapture logs;
    registerSampleBots();
    create("welcome", "c1");
    ASSERT_TRUE(playUntilAsked("c1", "topic"));
    clock.advance(30);
    const auto warnings = entriesAbout(logs, "with nothing to choose");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].message.find("and the host's delegate no longer exists (the framework holds it "
                                       "weakly: the host keeps a reference to it for as long as it should "
                                       "answer)."),
              std::string::npos)
        << warnings[0].message;

    // A delegate never given is not one released.
    manager()->setDelegate({});
    EXPECT_FALSE(manager()->delegateWasReleased());
    manager()->setDelegate(delegate);
    EXPECT_FALSE(manager()->delegateWasReleased());
}

// A choice whose options come from the host and that got none waits for them: once the host's
// delegate answers options, a start (stop() then start(), initialize() again, or a new process)
// asks it again, the same request as when the question was written, and the question offers
// what it answers and can be answered; the conversation goes on.
TEST_F(StalledConversationTest, aChoiceThatGotNoOptionsAsksTheHostAgainAtTheNextStartAndGoesOn) {
    const auto travel = OVWorkflowManagerDataSourceResponse::customInputOptions(
        {OVInputOption("Travel", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("travel"))});
    enum class Restart { stopAndStart, initializeAgain, newProcess };
    struct Case {
        const char* name;
        bool delegated;  // at the first start
        std::optional<OVWorkflowManagerDataSourceResponse> firstAnswer;
        Restart restart;
    };
    const std::vector<Case> cases{
        {"no delegate, then one set before stop() and start()", false, std::nullopt, Restart::stopAndStart},
        {"the default answer, then initialize() again", true, OVWorkflowManagerDataSourceResponse::default_(),
         Restart::initializeAgain},
        {"an empty list, then a new process", true,
         OVWorkflowManagerDataSourceResponse::customInputOptions({}), Restart::newProcess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        initializeInstallation(c.name, c.delegated, c.firstAnswer);
        registerSampleBots();
        create("welcome", "c1");
        ASSERT_TRUE(playUntilAsked("c1", "topic"));
        clock.advance(30);
        ASSERT_NE(pendingQuestion("c1"), nullptr);
        ASSERT_TRUE(pendingQuestion("c1")->inputChoice()->liveOptions().empty());
        const std::string question = pendingQuestion("c1")->id();
        const std::size_t messages = conversation("c1")->messages().count();

        switch (c.restart) {
            case Restart::stopAndStart:
                manager()->stop();
                manager()->setDelegate(delegate);
                delegate->optionsAnswer = travel;
                ASSERT_TRUE(manager()->start().ok());
                break;
            case Restart::initializeAgain:
                delegate->optionsAnswer = travel;
                ASSERT_TRUE(manager()->initialize(delegate, false).ok());
                break;
            case Restart::newProcess:
                endProcess();
                registerSampleBots();
                delegate->optionsAnswer = travel;
                ASSERT_TRUE(manager()->initialize(delegate, false).ok());
                break;
        }
        const std::size_t requests = delegate->optionRequests.size();
        pf::test::LogCapture logs;
        ASSERT_TRUE(playUntil([&] {
            auto asked = pendingQuestion("c1");
            return asked && !asked->inputChoice()->liveOptions().empty();
        }));
        EXPECT_EQ(pendingQuestion("c1")->id(), question) << "the same question, not a new one";
        EXPECT_EQ(conversation("c1")->messages().count(), messages);
        ASSERT_EQ(pendingQuestion("c1")->inputChoice()->liveOptions().size(), 1u);
        EXPECT_EQ(pendingQuestion("c1")->inputChoice()->liveOptions()[0]->title().value_or(""), "Travel");
        clock.advance(30);
        EXPECT_EQ(delegate->optionRequests.size(), requests) << "asked once, at the start";
        ASSERT_FALSE(delegate->optionRequests.empty());
        EXPECT_EQ(delegate->optionRequests.back(), "topic");
        EXPECT_TRUE(entriesAbout(logs, "with nothing to choose").empty());

        answer("c1", sampleAnswer(*pendingQuestion("c1")));
        ASSERT_TRUE(playUntil([&] {
            const auto nodes = nodesOf("c1");
            return std::find(nodes.begin(), nodes.end(), "bye") != nodes.end();
        }));
        const auto context = conversation("c1")->botContextValue();
        ASSERT_EQ(context.count("topic"), 1u);
        EXPECT_EQ(pf::writeJson(context.at("topic")).valueOr(""),
                  R"({"formattedValue":"Travel","value":["travel"]})");
    }
}

// A host that still gives no option is told again at each start, once, and the question still
// offers nothing.
TEST_F(StalledConversationTest, aChoiceThatStillGetsNoOptionIsWarnedAgainOncePerStart) {
    delegate->optionsAnswer = OVWorkflowManagerDataSourceResponse::customInputOptions({});
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    create("welcome", "c1");
    ASSERT_TRUE(playUntilAsked("c1", "topic"));
    clock.advance(30);
    const std::string question = pendingQuestion("c1")->id();
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        manager()->stop();
        ASSERT_TRUE(manager()->start().ok());
        const std::size_t requests = delegate->optionRequests.size();
        pf::test::LogCapture logs;
        const auto warnings = entriesAfterAChange(logs, "c1", "with nothing to choose");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].level, pf::LogLevel::Warning);
        EXPECT_NE(warnings[0].message.find("the host's delegate gave none"), std::string::npos);
        EXPECT_EQ(delegate->optionRequests.size(), requests);
        ASSERT_NE(pendingQuestion("c1"), nullptr);
        EXPECT_EQ(pendingQuestion("c1")->id(), question);
        EXPECT_TRUE(pendingQuestion("c1")->inputChoice()->liveOptions().empty());
    }
}

// A conversation cleared and imported again under the same id is a new one: when its bot is
// missing too, it is told at once, not only at the next start.
TEST_F(StalledConversationTest, aConversationClearedAndImportedAgainWhoseBotIsMissingIsToldAtOnce) {
    moveToInstallation("first");
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    create("welcome", "c1");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion("c1") != nullptr; }));
    const auto document = manager()->exportChatConversation("c1");
    ASSERT_TRUE(document);

    moveToInstallation("second");
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        pf::test::LogCapture logs;
        if (round > 0) {
            manager()->clearChatConversation("c1");
            clock.advance(10);
            ASSERT_EQ(conversation("c1"), nullptr);
        }
        ASSERT_TRUE(manager()->importChatConversation(document).ok());
        const auto reports = entriesAfterAChange(logs, "c1", "cannot go on");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].level, pf::LogLevel::Error);
        EXPECT_EQ(reports[0].message.rfind("The conversation \"c1\" cannot go on: it plays the build", 0), 0u)
            << reports[0].message;
    }
}
