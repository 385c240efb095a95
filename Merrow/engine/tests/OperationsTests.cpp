/*
 * Exercises the OVManager entry point as a host would, with real bots, a store and a clock that
 * the fixture provides. A typical test initialises the manager with the fixture's delegate,
 * registers the sample bots, creates a conversation and lets the engine advance through
 * playUntil() or clock.runAll(). It then checks the store, the delegate or the reported error. The
 * manager, the workflow manager, the installed theme and the screen factory are shared objects, so
 * the order of calls inside a test matters: a later step often relies on what an earlier one left
 * there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <utility>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/engine/tests/EngineFixture.hpp"
#include "Merrow/sdkapi/OVConversationScreenFactory.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"

using namespace engine_test;

// A screen reduced to the conversation id it was made for, which is enough to show that the
// factory was given the right conversation. It stands outside the unnamed namespaces because it is
// the type that controller() hands to its completion.
class OVChatMessageViewController {
public:
    // Filled in by the factory of the first controller test. The factories of the theme tests
    // leave it empty, as those tests ask only whether a screen was made.
    std::string conversationId;
};

namespace {

// Runs `operation` with a completion and returns the error it reported, nullopt meaning success.
// It suits only operations that call back before they return: the completion holds references to
// the locals here, and the result is read as soon as the operation returns.
std::optional<pf::Error> errorOf(const std::function<void(OVManager::ErrorCompletion)>& operation) {
    std::optional<pf::Error> result;
    bool called = false;
    operation([&](std::optional<pf::Error> error) {
        called = true;
        result = error;
    });
    // Without this check a completion that was not called would look like success, since `result`
    // starts out empty.
    EXPECT_TRUE(called);
    return result;
}

}  // namespace

// The workflow manager is shared, so these checks also depend on no data source, observation or
// running status being left over from earlier use.
TEST_F(EngineTest, freshEntryPointHasItsDefaults) {
    EXPECT_EQ(manager()->delegate(), nullptr);
    EXPECT_FALSE(manager()->enableLogs());
    EXPECT_EQ(manager()->apiVersion(), 3);
    EXPECT_TRUE(manager()->registeredBots().empty());
    // An unknown conversation id gives null, not an error.
    EXPECT_EQ(manager()->getChatConversation("nope"), nullptr);
    auto engine = OVWorkflowManager::shared();
    EXPECT_EQ(engine->dataSource(), nullptr);
    EXPECT_FALSE(engine->isObserving());
    EXPECT_EQ(engine->runningStatusCount(), 0u);
}

// Dropping the fixture's reference must destroy the delegate. If the manager held a strong
// reference, delegate() would still return the object after the reset.
TEST_F(EngineTest, engineHoldsItsDelegateWeakly) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    EXPECT_EQ(manager()->delegate(), delegate);
    delegate.reset();
    EXPECT_EQ(manager()->delegate(), nullptr);
    // Stopping has to work after the delegate is gone, and leaves the engine without a delegate
    // and no longer observing.
    manager()->stop();
    EXPECT_EQ(OVWorkflowManager::shared()->delegate(), nullptr);
    EXPECT_FALSE(OVWorkflowManager::shared()->isObserving());
}

// Covers a name that is not registered, one whose file cannot be found and one that is in order.
// The "ghost" entry goes straight into the map that registeredBots() returns, so that map is the
// live registry and registerBot() has no part in that entry.
TEST_F(EngineTest, botChecksReportTheirErrors) {
    EXPECT_TRUE(manager()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json")).ok());
    // A registration whose file has gone since.
    manager()->registeredBots().insert_or_assign("ghost", OVBotFetchingStrategy::offline("ghost.json"));
    EXPECT_EQ(errorOf([&](auto c) { manager()->checkBotExistence("nobody", c); })->localizedDescription,
              "This bot uuid \"nobody\" is not registered: the host registers it with "
              "OVManager::shared()->registerBot() before a conversation of it is created or restarted.");
    // The message quotes the absolute path of the bundle's folder, which depends on where the test
    // runs, so the expected text is put together at run time.
    EXPECT_EQ(
        errorOf([&](auto c) { manager()->checkBotExistence("ghost", c); })->localizedDescription,
        "No bot found for the given file name: ghost.json. No file of that name is in the main bundle's "
        "folder " +
            std::filesystem::absolute(*pf::Bundle::main()->directory()).string() +
            " or in the folders below it: the name is that of a file in that folder, extension included.");
    EXPECT_FALSE(errorOf([&](auto c) { manager()->checkBotExistence("welcome", c); }));
    EXPECT_EQ(manager()->getLastestBot("welcome")->uuid, "welcome");
    // Looking up the bot itself reports an unregistered name as null, whereas checkBotExistence()
    // gives an error with a text for the host.
    EXPECT_EQ(manager()->getLastestBot("nobody"), nullptr);
}

// The three calls build on one another: the first needs the factory still unset, the second
// installs a theme, and the third checks that this theme survives a failure.
TEST_F(EngineTest, controllerNeedsAScreenFactoryAndInstallsTheTheme) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    OVChatConversation wanted("welcome", std::string("conv-1"));
    std::optional<pf::Error> failure;
    std::shared_ptr<OVChatMessageViewController> screen;
    manager()->controller(wanted, nullptr, {}, [&](auto s, auto e) {
        screen = s;
        failure = e;
    });
    EXPECT_EQ(screen, nullptr);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->localizedDescription,
              "No conversation screen is available: call ov::installScreens() at start-up.");
    // A missing factory is noticed after the conversation has been created, so "conv-1" exists
    // although there is no screen. A refused theme differs: expectThemeRefused() checks that it
    // creates no conversation.
    EXPECT_NE(conversation("conv-1"), nullptr);
    // With no theme given, the default one is installed, even though the call ends in an error.
    ASSERT_NE(OVAppearanceManager::shared()->appearance, nullptr);
    EXPECT_EQ(OVAppearanceManager::shared()->appearance->mainTintColor, OVAppearance::defaultMainColor());

    // From here on a screen can be made, so the next call for the same conversation succeeds.
    OVConversationScreenFactory::setFunction([](const std::string& id, const auto&) {
        auto made = std::make_shared<OVChatMessageViewController>();
        made->conversationId = id;
        return made;
    });
    auto theme = OVAppearance::defaultAppearance(pf::UIColor::blue(), std::nullopt);
    manager()->controller(wanted, theme, {}, [&](auto s, auto e) {
        screen = s;
        failure = e;
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(failure);
    EXPECT_EQ(screen->conversationId, "conv-1");
    // This compares pointers: the installed theme is the very object the host passed, not a copy
    // of it.
    EXPECT_EQ(OVAppearanceManager::shared()->appearance, theme);

    OVChatConversation unknown("nobody");
    manager()->controller(unknown, nullptr, {}, [&](auto s, auto e) {
        screen = s;
        failure = e;
    });
    // `screen` still held the screen of the previous call, so null here shows that the completion
    // ran and passed no screen.
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(failure->localizedDescription,
              "This bot uuid \"nobody\" is not registered: the host registers it with "
              "OVManager::shared()->registerBot() before a conversation of it is created or restarted.");
    // The call gave no theme, which in the first call installed the default one. Here the
    // unregistered bot stops it before that, so the earlier theme stays.
    EXPECT_EQ(OVAppearanceManager::shared()->appearance, theme);
}

namespace {

// controller() for a new conversation "themed" of the welcome bot with `theme` gives no screen
// but `error`, keeps the installed theme and creates no conversation: no bot plays without a
// screen.
void expectThemeRefused(const std::shared_ptr<OVAppearance>& theme, const std::string& error) {
    const auto manager = OVManager::shared();
    const auto installed = OVAppearanceManager::shared()->appearance;
    std::optional<pf::Error> failure;
    // Starts as true so that a completion that is not called fails the check below instead of
    // passing as a refusal.
    bool made = true;
    manager->controller(OVChatConversation("welcome", std::string("themed")), theme, {}, [&](auto s, auto e) {
        made = s != nullptr;
        failure = e;
    });
    EXPECT_FALSE(made);
    // A failed ASSERT returns from this helper only, so the loop in the calling test goes on to
    // its next case.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->localizedDescription, error);
    EXPECT_EQ(OVAppearanceManager::shared()->appearance, installed);
    EXPECT_EQ(manager->getChatConversation("themed"), nullptr) << "no bot plays without a screen";
}

}  // namespace

// A theme that lacks a part the screens draw with is refused with an error that names the part,
// and the installed theme stays; the screen is not made.
TEST_F(EngineTest, controllerRefusesAThemeThatLacksAPartTheScreensDrawWith) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    // With a factory in place, a refusal cannot come from a missing screen and must come from the
    // theme.
    OVConversationScreenFactory::setFunction(
        [](const std::string&, const auto&) { return std::make_shared<OVChatMessageViewController>(); });
    // Called anew for each case, because each case changes the theme it is given.
    const auto complete = [] { return OVAppearance::defaultAppearance(pf::UIColor::blue(), std::nullopt); };
    struct Case {
        // The exact words the error uses for the part, so this text is both the label of the case
        // and half of the expected message.
        const char* lacks;
        std::function<void(OVAppearance&)> remove;
    };
    const std::vector<Case> cases{
        {"bubble options (bubbleAppearance)", [](OVAppearance& theme) { theme.bubbleAppearance = nullptr; }},
        {"the bubble style outgoingBubbleAppearanceFollowed",
         [](OVAppearance& theme) { theme.bubbleAppearance->outgoingBubbleAppearanceFollowed = nullptr; }},
        {"the cell layout option of the bubble style incomingBubbleAppearance",
         [](OVAppearance& theme) {
             theme.bubbleAppearance->incomingBubbleAppearance->cellLayoutOption = nullptr;
         }},
        {"a typing animation with a size (bubbleAppearance->typingAnimation)",
         [](OVAppearance& theme) {
             // A size with one side at zero counts as no size: 44 wide by 0 high is refused just
             // as a missing part is.
             theme.bubbleAppearance->typingAnimation->size = pf::Size{44, 0};
         }},
        {"input images (inputAppearance)", [](OVAppearance& theme) { theme.inputAppearance = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lacks);
        auto theme = complete();
        c.remove(*theme);
        // For the last case this gives "The theme lacks input images (inputAppearance): give it
        // one, or give no theme for the default one."
        expectThemeRefused(theme, std::string("The theme lacks ") + c.lacks +
                                      ": give it one, or give no theme for the default one.");
    }
    // The same bot, conversation id and factory with an untouched theme do give a screen, so the
    // refusals above were due to the removed parts.
    bool made = false;
    manager()->controller(OVChatConversation("welcome", std::string("themed")), complete(), {},
                          [&](auto s, auto) { made = s != nullptr; });
    EXPECT_TRUE(made);
}

// A theme whose durations, spring numbers or bubble cell measures are NaN or infinite is
// refused as an incomplete one is: before the conversation is created, naming the number.
TEST_F(EngineTest, controllerRefusesAThemeWithANumberThatIsNotFinite) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    OVConversationScreenFactory::setFunction(
        [](const std::string&, const auto&) { return std::make_shared<OVChatMessageViewController>(); });
    // These are constexpr so that the lambdas below can use them without a capture.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        // The path of the number as the error prints it. For the bubble styles and the typing
        // animation it leaves out the leading bubbleAppearance, which the lambda beside it has to
        // go through.
        const char* name;
        std::function<void(OVAppearance&)> spoil;
    };
    // NaN and both infinities appear because a plain range comparison can let one of them through:
    // NaN, for instance, compares false with any bound. A typing animation height of NaN is
    // reported as not finite, while a height of 0 in the test above is reported as a missing size.
    const std::vector<Case> cases{
        {"animationDuration", [](OVAppearance& theme) { theme.animationDuration = nan; }},
        {"animationDuration", [](OVAppearance& theme) { theme.animationDuration = infinity; }},
        {"animationSpringDamping", [](OVAppearance& theme) { theme.animationSpringDamping = -infinity; }},
        {"animationSpringInitialVelocity",
         [](OVAppearance& theme) { theme.animationSpringInitialVelocity = nan; }},
        {"incomingBubbleAppearanceFollowed->cellLayoutOption->avatarPictureSize.height",
         [](OVAppearance& theme) {
             theme.bubbleAppearance->incomingBubbleAppearanceFollowed->cellLayoutOption->avatarPictureSize
                 .height = infinity;
         }},
        {"outgoingBubbleAppearance->cellLayoutOption->textContentBorderInset.right",
         [](OVAppearance& theme) {
             theme.bubbleAppearance->outgoingBubbleAppearance->cellLayoutOption->textContentBorderInset
                 .right = nan;
         }},
        {"outgoingBubbleAppearanceFollowed->cellLayoutOption->minRemainingSpace",
         [](OVAppearance& theme) {
             theme.bubbleAppearance->outgoingBubbleAppearanceFollowed->cellLayoutOption->minRemainingSpace =
                 nan;
         }},
        {"typingAnimation->size.height",
         [](OVAppearance& theme) { theme.bubbleAppearance->typingAnimation->size->height = nan; }},
        {"typingAnimation->size.height",
         [](OVAppearance& theme) { theme.bubbleAppearance->typingAnimation->size->height = infinity; }},
        {"typingAnimation->size.width",
         [](OVAppearance& theme) { theme.bubbleAppearance->typingAnimation->size->width = -infinity; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto theme = OVAppearance::defaultAppearance(pf::UIColor::blue(), std::nullopt);
        c.spoil(*theme);
        expectThemeRefused(theme,
                           std::string("The theme's ") + c.name +
                               " is not a finite number: give it one, or give no theme for the default one.");
    }
    // Negative and zero durations animate at once: they are kept.
    auto quick = OVAppearance::defaultAppearance(pf::UIColor::blue(), std::nullopt);
    quick->animationDuration = -1;
    bool made = false;
    manager()->controller(OVChatConversation("welcome", std::string("themed")), quick, {},
                          [&](auto s, auto) { made = s != nullptr; });
    EXPECT_TRUE(made);
}

// Checks that a restart validates before it deletes, then follows a successful one from the
// emptied conversation to the first message of the new run.
TEST_F(EngineTest, restartDeletesOnlyWhenItCanGoOnAndKeepsTheContext) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    // Takes the delays out of the bot's play, so messages arrive without waiting for typing times.
    manager()->timingConfiguration().setAllInstantaneous();
    registerSampleBots();
    const std::string id = create("welcome");
    playUntil([&] { return conversation(id)->messages().count() >= 3; });
    const auto before = conversation(id)->messages().count();

    EXPECT_EQ(errorOf([&](auto c) {
                  manager()->restartChatConversation("missing", std::nullopt, false, {}, false, c);
              })->localizedDescription,
              "There are no chat conversation for the provided chat conversation id: missing.");
    EXPECT_EQ(errorOf([&](auto c) {
                  manager()->restartChatConversation(id, "nobody", false, {}, false, c);
              })->localizedDescription,
              "This bot uuid \"nobody\" is not registered: the host registers it with "
              "OVManager::shared()->registerBot() before a conversation of it is created or restarted.");
    // Neither refused restart may delete messages. The count may have grown in the meantime, but
    // it must not have shrunk.
    EXPECT_GE(conversation(id)->messages().count(), before);

    EXPECT_FALSE(errorOf([&](auto c) {
        manager()->restartChatConversation(id, std::nullopt, false, {OVContextObject("k", 1)}, true, c);
    }));
    // The completion has been called but the engine has not had its turn yet: the messages are
    // gone, the bot id is empty and startNewBot() is raised to ask the engine for a fresh start.
    EXPECT_EQ(conversation(id)->messages().count(), 0u);
    EXPECT_EQ(conversation(id)->botId(), "");
    EXPECT_TRUE(conversation(id)->startNewBot());
    const auto context = conversation(id)->botContextValue();
    // The two entries are "k", which was passed to the restart, and "OPTION A/B", which was not
    // and so must come from elsewhere than this call.
    EXPECT_EQ(context.size(), 2u);
    EXPECT_TRUE(context.count("k"));
    EXPECT_TRUE(context.count("OPTION A/B"));
    playUntil([&] { return conversation(id)->messages().count() >= 1; });
    // The flag goes down once the engine has started the bot. If it stayed up, the conversation
    // would still be asking for a new start.
    EXPECT_FALSE(conversation(id)->startNewBot());
}

TEST_F(EngineTest, runBotNeutralisesTheLastMessageAndStartsTheOtherBot) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    // Makes the delegate collect the engine's async tasks in heldTasks instead of answering them,
    // so that a message can be caught while it waits.
    delegate->holdAnswers = true;
    const std::string id = create("welcome");
    // The condition also does work: on each poll it answers the question that is pending, which
    // moves the bot along until a task is held.
    playUntil([&] {
        if (auto question = pendingQuestion(id)) {
            answer(id, sampleAnswer(*question));
        }
        return !delegate->heldTasks.empty();
    });
    // Lets the remaining timers run out, so that the last message rests at "typing" with nothing
    // but the held task to wait for.
    clock.runAll();
    ASSERT_EQ(conversation(id)->messages().last()->status(), "typing");
    EXPECT_FALSE(errorOf([&](auto c) { manager()->runBotOnChatConversation(id, "survey", {}, false, c); }));
    auto last = conversation(id)->messages().last();
    // Switching bots settles the waiting message: it becomes "sent" and loses its task id, so it
    // no longer waits for the host.
    EXPECT_EQ(last->status(), "sent");
    EXPECT_FALSE(last->asyncTaskId());
    EXPECT_EQ(conversation(id)->botUuid(), "survey");
    playUntil([&] { return conversation(id)->currentNodeId() == "intro"; });
    EXPECT_EQ(conversation(id)->currentNodeId(), "intro");

    // The host's late answer for the neutralised message leaves it "sent".
    ASSERT_EQ(delegate->heldTasks.size(), 1u);
    delegate->heldTasks[0](OVWorkflowManagerAsyncTaskResponse::default_());
    clock.runAll();
    // Looked up by id, because the last message of the conversation now belongs to the survey bot.
    EXPECT_EQ(store()->object<OVChatMessage>(last->id())->status(), "sent");
}

// First clears one of two conversations and checks that the other stays, then clears the whole
// store and checks that the engine can still play.
TEST_F(EngineTest, clearAndClearDataRemoveEverything) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    manager()->timingConfiguration().setAllInstantaneous();
    registerSampleBots();
    const std::string a = create("welcome");
    const std::string b = create("survey");
    playUntil([&] { return conversation(a)->messages().count() >= 2; });
    // Clearing an unknown id is harmless, and both conversations are still there for the next
    // step.
    manager()->clearChatConversation("missing");
    manager()->clearChatConversation(a);
    EXPECT_EQ(conversation(a), nullptr);
    EXPECT_NE(conversation(b), nullptr);
    // Gives work still scheduled for the cleared conversation the chance to run, so that a message
    // written late would show up in the loop below.
    clock.runAll();
    for (const auto& message : store()->objects<OVChatMessage>().toVector()) {
        // The check fails just when a message sits on the node named exactly "hello". A message
        // without a node id counts as having an empty one and passes.
        EXPECT_NE(message->nodeId().value_or("").find("intro") == std::string::npos &&
                      message->nodeId().value_or("") == "hello",
                  true);
    }
    manager()->clearData();
    EXPECT_EQ(store()->objects<OVChatConversation>().count(), 0u);
    EXPECT_EQ(store()->objects<OVChatMessage>().count(), 0u);
    EXPECT_EQ(store()->objects<OVChatMessageStatus>().count(), 0u);
    // Clearing the data leaves the engine observing and both sample bots registered, which is why
    // a new conversation plays below without another initialize().
    EXPECT_TRUE(OVWorkflowManager::shared()->isObserving());
    EXPECT_EQ(manager()->registeredBots().size(), 2u);
    const std::string c = create("welcome");
    playUntil([&] { return conversation(c)->messages().count() >= 1; });
    EXPECT_GE(conversation(c)->messages().count(), 1u);
}

// Calls the manager's engine-facing callbacks directly, first with a delegate and then without
// one.
TEST_F(EngineTest, contextChangesAreForwardedAsEntries) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    manager()->workflowManagerChatConversationContextDidChange(
        "c", pf::Object{{"k", pf::Object{{"value", 1}}}}, {}, pf::Object{{"k", pf::Object{{"value", 1}}}});
    ASSERT_EQ(delegate->contextChanges.size(), 1u);
    // The raw entry {"k": {"value": 1}} reaches the delegate unwrapped, as a context object with
    // the name "k" and the value 1.
    EXPECT_EQ(delegate->contextChanges[0].inserts, (std::vector{OVContextObject("k", 1)}));
    EXPECT_TRUE(delegate->contextChanges[0].updates.empty());
    bool answered = false;
    manager()->setDelegate({});
    // Without a delegate the request must still be answered, here with the default response, or
    // the engine would wait for options that do not come.
    manager()->workflowManagerFetchExternalInputOptions(
        "k", "b", [&](OVWorkflowManagerDataSourceResponse r) { answered = r.isDefault(); });
    EXPECT_TRUE(answered);
    manager()->workflowManagerChatConversationDidReceiveMessage("c");
    // The fixture still owns the delegate object, so its empty list shows that the manager stopped
    // forwarding to it.
    EXPECT_TRUE(delegate->received.empty());
}

TEST_F(EngineTest, exportImportAndRetryOfUnknownIds) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const std::string id = create("welcome");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }));
    // Kept for comparison with the conversation that the import brings back.
    const auto count = conversation(id)->messages().count();

    EXPECT_FALSE(manager()->exportChatConversation("missing"));
    const auto exported = manager()->exportChatConversation(id);
    ASSERT_TRUE(exported);
    // Retrying an unknown message has nothing to report to the caller, so the test just makes sure
    // that the call returns.
    manager()->doRetryOnAChatMessageWithAsyncProcess("missing");
    EXPECT_FALSE(manager()->importChatConversation(std::nullopt).ok());
    EXPECT_FALSE(manager()->importChatConversation(pf::Data::fromString("not json")).ok());
    // Neither failed import left a conversation behind.
    EXPECT_EQ(store()->objects<OVChatConversation>().count(), 1u);

    manager()->clearData();
    EXPECT_EQ(conversation(id), nullptr);
    // The import returns the id of the conversation, which is the exported one and not a new one.
    // valueOr("") turns a failed import into a plain mismatch.
    EXPECT_EQ(manager()->importChatConversation(exported).valueOr(""), id);
    ASSERT_NE(conversation(id), nullptr);
    EXPECT_EQ(conversation(id)->messages().count(), count);
    EXPECT_EQ(conversation(id)->botUuid(), "welcome");
}

TEST_F(EngineTest, botMessagesAreWrittenInTheConversationsLanguage) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    // A conversation stored as the entry point stores it, for a French-speaking user.
    auto french = std::make_shared<OVChatConversation>("welcome", std::string("fr-conversation"));
    french->setLanguageCode("fr");
    // Writes to the store directly rather than through create(), so that the language is already
    // set when the engine first sees the conversation.
    ASSERT_TRUE(store()->write([&] { store()->add(french, true); }).ok());
    ASSERT_TRUE(playUntil([&] { return pendingQuestion("fr-conversation") != nullptr; }));
    auto messages = conversation("fr-conversation")->allMessages();
    ASSERT_EQ(messages.size(), 2u);
    const std::string greeting = messages[0]->content();
    // One of three French openings is enough, so the test does not depend on the exact wording of
    // the greeting.
    EXPECT_TRUE(greeting.find("Bonjour") != std::string::npos ||
                greeting.find("Salut") != std::string::npos ||
                greeting.find("Bienvenue") != std::string::npos)
        << greeting;
    // The default language is a separate value and stays "en" although the conversation is held in
    // French.
    EXPECT_EQ(conversation("fr-conversation")->defaultLanguageCode(), "en");
}

// Two answers written before the engine's turn have the question asked again: a copy of the
// question that links the same input record, so the export holds that input under both
// messages. The document imports, over the stored conversation or into an emptied store, as the
// conversation it was exported from, and the engine goes on with it.
TEST_F(EngineTest, aConversationWhoseQuestionsWereAskedAgainImportsAsItWasExported) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const std::string id = create("welcome");
    // Gives the pending question only if it stands at `node`, and null otherwise, so playUntil()
    // does not stop at a question from another node.
    const auto pendingAt = [&](const std::string& node) {
        auto question = pendingQuestion(id);
        return question && question->nodeId() == node ? question : nullptr;
    };
    for (const std::string node : {"name", "mood"}) {
        SCOPED_TRACE(node);
        ASSERT_TRUE(playUntil([&] { return pendingAt(node) != nullptr; }));
        const auto question = pendingAt(node);
        // Both answers are written with no playUntil() in between, so the engine finds the two
        // together on its next turn.
        answer(id, sampleAnswer(*question));
        answer(id, sampleAnswer(*question));
        ASSERT_TRUE(playUntil([&] {
            auto asked = pendingAt(node);
            // The repeated question stands at the same node, so only its new id tells it from the
            // first one.
            return asked && asked->id() != question->id();
        }));
        // A single answer this time, which lets the bot move on to the next question.
        answer(id, sampleAnswer(*pendingAt(node)));
    }
    ASSERT_TRUE(playUntil([&] { return pendingAt("topic") != nullptr; }));
    // The name and mood questions were each asked twice over one input record.
    ASSERT_EQ(store()->objects<OVChatInputKeyboard>().count(), 1u);
    // One of the two choices is shared by both mood questions. The other belongs to the topic
    // question, which is now pending.
    ASSERT_EQ(store()->objects<OVChatInputChoice>().count(), 2u);
    const auto context = conversation(id)->botContextValue();
    EXPECT_TRUE(context.count("name") && context.count("mood"));

    const auto exported = manager()->exportChatConversation(id);
    ASSERT_TRUE(exported);
    // The order matters: the first import runs while the conversation is still stored, and the
    // second empties the store before it imports.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"over the stored conversation", [] {}},
        {"into an emptied store", [&] { manager()->clearData(); }},
    };
    for (const auto& [into, prepare] : cases) {
        SCOPED_TRACE(into);
        prepare();
        const auto imported = manager()->importChatConversation(exported);
        ASSERT_TRUE(imported.ok()) << imported.error().localizedDescription;
        EXPECT_EQ(imported.value(), id);
        const auto again = manager()->exportChatConversation(id);
        ASSERT_TRUE(again);
        // Exporting again must give the same text, so the import neither loses nor reorders
        // anything that the document holds.
        EXPECT_EQ(again->toString(), exported->toString());
        // A shared input must come back as one record. Had the import made one for each message
        // that carries it, these counts would be higher.
        EXPECT_EQ(store()->objects<OVChatInputKeyboard>().count(), 1u);
        EXPECT_EQ(store()->objects<OVChatInputChoice>().count(), 2u);
    }

    // The question is fetched afresh because the store was emptied and refilled since it was
    // asked.
    answer(id, sampleAnswer(*pendingAt("topic")));
    EXPECT_TRUE(playUntil([&] { return conversation(id)->messages().last()->nodeId() == "bye"; }));
}

// A document that cannot be stored is refused with an error that says why, in one line, and
// nothing is stored.
TEST_F(EngineTest, importRefusesADocumentItCannotStoreAndSaysWhy) {
    // Makes one good document from a real export, breaks a copy of it in one way per case, and
    // imports each copy while the original conversation is still stored.
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const std::string id = create("welcome");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }));
    const auto exported = manager()->exportChatConversation(id);
    ASSERT_TRUE(exported);
    const pf::Value good = pf::parseJson(exported->toString()).value();
    // The greeting, then the name question with its keyboard input.
    const pf::Array& messages = *good.find("chatConversation")->find("messages")->asArray();
    ASSERT_EQ(messages.size(), 2u);
    // The ids differ from run to run and the errors quote them, so they are read from the
    // document.
    const std::string greetingId = *messages[0].find("id")->asString();
    const std::string questionId = *messages[1].find("id")->asString();
    const std::string inputId = *messages[1].find("inputKeyboard")->find("id")->asString();

    // Edits a copy of the good document and writes it back to text, so no case sees the changes of
    // another.
    const auto edited = [&](const std::function<void(pf::Value&)>& edit) -> std::optional<pf::Data> {
        pf::Value doc = good;
        edit(doc);
        return pf::Data::fromString(pf::writeJson(doc).value());
    };
    // Returns a reference into `doc`, so an assignment through it changes the document that is
    // about to be written.
    const auto message = [](pf::Value& doc, std::size_t i) -> pf::Value& {
        return (*doc["chatConversation"]["messages"].asArray())[i];
    };
    struct Case {
        const char* name;
        std::optional<pf::Data> data;
        std::string why;
        // False when the parser's own words follow `why`.
        bool whole = true;
    };
    // In the case that is not JSON the text is 20 bytes long and stops after the colon, so the
    // parser reports byte 21, the place where a value should begin.
    const Case cases[] = {
        {"no data", std::nullopt, "there is no data"},
        {"not JSON", pf::Data::fromString("{\"chatConversation\":"),
         "the data is not JSON: invalid JSON at byte 21: ", false},
        {"an array", pf::Data::fromString("[]"), "\"chatConversation\" is missing or not an object"},
        {"no status list", edited([](pf::Value& d) { d.asObject()->erase("chatMessageStatus"); }),
         "\"chatMessageStatus\" is missing or not an array"},
        {"a message without status", edited([&](pf::Value& d) { message(d, 0).asObject()->erase("status"); }),
         "the conversation cannot be read: missing required key \"status\""},
        {"a status whose deleted is a text",
         edited([&](pf::Value& d) { (*d["chatMessageStatus"].asArray())[0]["deleted"] = "no"; }),
         "a message status cannot be read: \"deleted\": expected a boolean, found string"},
        {"an input given by its id", edited([&](pf::Value& d) { message(d, 1)["inputKeyboard"] = inputId; }),
         "the conversation cannot be read: a OVChatInputKeyboard must be an object"},
        {"a conversation date beyond the millisecond range",
         edited([](pf::Value& d) { d["chatConversation"]["updatedAt"] = 1e300; }),
         "the conversation cannot be read: \"updatedAt\" is outside the range of dates"},
        {"one input with two values", edited([&](pf::Value& d) {
             // Sharing an input between messages is allowed as long as its values agree. Changing
             // the placeholder of one copy is what makes this document contradict itself.
             message(d, 0)["inputKeyboard"] = message(d, 1)["inputKeyboard"];
             message(d, 0)["inputKeyboard"]["placeholder"] = "Surname";
         }),
         "OVChatInputKeyboard \"" + inputId + "\" appears twice in the document with different values"},
        {"one message listed twice", edited([&](pf::Value& d) { message(d, 0) = message(d, 1); }),
         "OVChatMessage \"" + questionId + "\" appears twice in the document"},
        {"an id with a line break, twice", edited([&](pf::Value& d) {
             // The id holds a real line break, which the error must print in escaped form to stay
             // on one line.
             message(d, 0)["id"] = "line\nbreak";
             message(d, 1)["id"] = "line\nbreak";
         }),
         "OVChatMessage \"line\\nbreak\" appears twice in the document"},
        {"the messages of another conversation",
         edited([](pf::Value& d) { d["chatConversation"]["id"] = "copy"; }),
         "OVChatMessage \"" + greetingId + "\" belongs to the conversation \"" + id + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto imported = manager()->importChatConversation(c.data);
        ASSERT_FALSE(imported.ok());
        // The refusals share one domain and one code, so a host can tell them apart by their text
        // alone.
        EXPECT_EQ(imported.error().domain, ov::kMerrowBundleIdentifier);
        EXPECT_EQ(imported.error().code, 0);
        const std::string said = "The conversation cannot be imported: " + c.why;
        if (c.whole) {
            EXPECT_EQ(imported.error().localizedDescription, said + ".");
        } else {
            EXPECT_TRUE(imported.error().localizedDescription.starts_with(said))
                << imported.error().localizedDescription;
        }
        EXPECT_EQ(imported.error().localizedDescription.find('\n'), std::string::npos);
        // The checks run after each case, so a document that fails partway must have left no
        // record and changed nothing in the stored conversation.
        EXPECT_EQ(store()->objects<OVChatConversation>().count(), 1u);
        EXPECT_EQ(manager()->exportChatConversation(id)->toString(), exported->toString());
    }
    // The unedited document takes the same route through parsing and writing and does import, so
    // the refusals come from the edits and not from that route.
    const auto imported = manager()->importChatConversation(edited([](pf::Value&) {}));
    ASSERT_TRUE(imported.ok()) << imported.error().localizedDescription;
    EXPECT_EQ(imported.value(), id);
}
