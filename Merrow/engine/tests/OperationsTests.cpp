#include <gtest/gtest.h>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/engine/tests/EngineFixture.hpp"
#include "Merrow/sdkapi/OVConversationScreenFactory.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/testkit/CaptureSinks.hpp"

using namespace engine_test;

class OVChatMessageViewController {
public:
    std::string conversationId;
};

namespace {

std::optional<pf::Error> errorOf(const std::function<void(OVManager::ErrorCompletion)>& operation) {
    std::optional<pf::Error> result;
    bool called = false;
    operation([&](std::optional<pf::Error> error) {
        called = true;
        result = error;
    });
    EXPECT_TRUE(called);
    return result;
}

}  // namespace

TEST_F(EngineTest, freshEntryPointHasItsDefaults) {
    EXPECT_EQ(manager()->delegate(), nullptr);
    EXPECT_FALSE(manager()->enableLogs());
    EXPECT_EQ(manager()->apiVersion(), 3);
    EXPECT_TRUE(manager()->registeredBots().empty());
    EXPECT_EQ(manager()->getChatConversation("nope"), nullptr);
    auto engine = OVWorkflowManager::shared();
    EXPECT_EQ(engine->dataSource(), nullptr);
    EXPECT_FALSE(engine->isObserving());
    EXPECT_EQ(engine->runningStatusCount(), 0u);
}

TEST_F(EngineTest, engineHoldsItsDelegateWeakly) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    EXPECT_EQ(manager()->delegate(), delegate);
    delegate.reset();
    EXPECT_EQ(manager()->delegate(), nullptr);
    manager()->stop();
    EXPECT_EQ(OVWorkflowManager::shared()->delegate(), nullptr);
    EXPECT_FALSE(OVWorkflowManager::shared()->isObserving());
}

TEST_F(EngineTest, botChecksReportTheirErrors) {
    EXPECT_TRUE(manager()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json")).ok());
    // A registration whose file has gone since.
    manager()->registeredBots().insert_or_assign("ghost", OVBotFetchingStrategy::offline("ghost.json"));
    EXPECT_EQ(errorOf([&](auto c) { manager()->checkBotExistence("nobody", c); })->localizedDescription,
              "This bot uuid \"nobody\" is not registered.");
    EXPECT_EQ(errorOf([&](auto c) { manager()->checkBotExistence("ghost", c); })->localizedDescription,
              "No bot found for the given file name.");
    EXPECT_FALSE(errorOf([&](auto c) { manager()->checkBotExistence("welcome", c); }));
    EXPECT_EQ(manager()->getLastestBot("welcome")->uuid, "welcome");
    EXPECT_EQ(manager()->getLastestBot("nobody"), nullptr);
}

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
    EXPECT_NE(conversation("conv-1"), nullptr);
    ASSERT_NE(OVAppearanceManager::shared()->appearance, nullptr);
    EXPECT_EQ(OVAppearanceManager::shared()->appearance->mainTintColor, OVAppearance::defaultMainColor());

    OVConversationScreenFactory::setFunction([](const std::string& id, const auto&) {
        auto made = std::make_shared<OVChatMessageViewController>();
        made->conversationId = id;
        return made;
    });
    auto theme = std::make_shared<OVAppearance>();
    manager()->controller(wanted, theme, {}, [&](auto s, auto e) {
        screen = s;
        failure = e;
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(failure);
    EXPECT_EQ(screen->conversationId, "conv-1");
    EXPECT_EQ(OVAppearanceManager::shared()->appearance, theme);

    OVChatConversation unknown("nobody");
    manager()->controller(unknown, nullptr, {}, [&](auto s, auto e) {
        screen = s;
        failure = e;
    });
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(failure->localizedDescription, "This bot uuid \"nobody\" is not registered.");
    EXPECT_EQ(OVAppearanceManager::shared()->appearance, theme);
}

TEST_F(EngineTest, restartDeletesOnlyWhenItCanGoOnAndKeepsTheContext) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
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
              "This bot uuid \"nobody\" is not registered.");
    EXPECT_GE(conversation(id)->messages().count(), before);

    EXPECT_FALSE(errorOf([&](auto c) {
        manager()->restartChatConversation(id, std::nullopt, false, {OVContextObject("k", 1)}, true, c);
    }));
    EXPECT_EQ(conversation(id)->messages().count(), 0u);
    EXPECT_EQ(conversation(id)->botId(), "");
    EXPECT_TRUE(conversation(id)->startNewBot());
    const auto context = conversation(id)->botContextValue();
    EXPECT_EQ(context.size(), 2u);
    EXPECT_TRUE(context.count("k"));
    EXPECT_TRUE(context.count("OPTION A/B"));
    playUntil([&] { return conversation(id)->messages().count() >= 1; });
    EXPECT_FALSE(conversation(id)->startNewBot());
}

TEST_F(EngineTest, runBotNeutralisesTheLastMessageAndStartsTheOtherBot) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    delegate->holdAnswers = true;
    const std::string id = create("welcome");
    playUntil([&] {
        if (auto question = pendingQuestion(id)) {
            answer(id, sampleAnswer(*question));
        }
        return !delegate->heldTasks.empty();
    });
    clock.runAll();
    ASSERT_EQ(conversation(id)->messages().last()->status(), "typing");
    EXPECT_FALSE(errorOf([&](auto c) { manager()->runBotOnChatConversation(id, "survey", {}, false, c); }));
    auto last = conversation(id)->messages().last();
    EXPECT_EQ(last->status(), "sent");
    EXPECT_FALSE(last->asyncTaskId());
    EXPECT_EQ(conversation(id)->botUuid(), "survey");
    playUntil([&] { return conversation(id)->currentNodeId() == "intro"; });
    EXPECT_EQ(conversation(id)->currentNodeId(), "intro");

    // The host's late answer for the neutralised message leaves it "sent".
    ASSERT_EQ(delegate->heldTasks.size(), 1u);
    delegate->heldTasks[0](OVWorkflowManagerAsyncTaskResponse::default_());
    clock.runAll();
    EXPECT_EQ(store()->object<OVChatMessage>(last->id())->status(), "sent");
}

TEST_F(EngineTest, clearAndClearDataRemoveEverything) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    manager()->timingConfiguration().setAllInstantaneous();
    registerSampleBots();
    const std::string a = create("welcome");
    const std::string b = create("survey");
    playUntil([&] { return conversation(a)->messages().count() >= 2; });
    manager()->clearChatConversation("missing");
    manager()->clearChatConversation(a);
    EXPECT_EQ(conversation(a), nullptr);
    EXPECT_NE(conversation(b), nullptr);
    clock.runAll();
    for (const auto& message : store()->objects<OVChatMessage>().toVector()) {
        EXPECT_NE(message->nodeId().value_or("").find("intro") == std::string::npos &&
                      message->nodeId().value_or("") == "hello",
                  true);
    }
    manager()->clearData();
    EXPECT_EQ(store()->objects<OVChatConversation>().count(), 0u);
    EXPECT_EQ(store()->objects<OVChatMessage>().count(), 0u);
    EXPECT_EQ(store()->objects<OVChatMessageStatus>().count(), 0u);
    EXPECT_TRUE(OVWorkflowManager::shared()->isObserving());
    EXPECT_EQ(manager()->registeredBots().size(), 2u);
    const std::string c = create("welcome");
    playUntil([&] { return conversation(c)->messages().count() >= 1; });
    EXPECT_GE(conversation(c)->messages().count(), 1u);
}

TEST_F(EngineTest, contextChangesAreForwardedAsEntries) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    manager()->workflowManagerChatConversationContextDidChange(
        "c", pf::Object{{"k", pf::Object{{"value", 1}}}}, {}, pf::Object{{"k", pf::Object{{"value", 1}}}});
    ASSERT_EQ(delegate->contextChanges.size(), 1u);
    EXPECT_EQ(delegate->contextChanges[0].inserts, (std::vector{OVContextObject("k", 1)}));
    EXPECT_TRUE(delegate->contextChanges[0].updates.empty());
    bool answered = false;
    manager()->setDelegate({});
    manager()->workflowManagerFetchExternalInputOptions(
        "k", "b", [&](OVWorkflowManagerDataSourceResponse r) { answered = r.isDefault(); });
    EXPECT_TRUE(answered);
    manager()->workflowManagerChatConversationDidReceiveMessage("c");
    EXPECT_TRUE(delegate->received.empty());
}

TEST_F(EngineTest, exportImportAndRetryOfUnknownIds) {
    EXPECT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    const std::string id = create("welcome");
    ASSERT_TRUE(playUntil([&] { return pendingQuestion(id) != nullptr; }));
    const auto count = conversation(id)->messages().count();

    EXPECT_FALSE(manager()->exportChatConversation("missing"));
    const auto exported = manager()->exportChatConversation(id);
    ASSERT_TRUE(exported);
    manager()->doRetryOnAChatMessageWithAsyncProcess("missing");
    manager()->importChatConversation(std::nullopt);
    manager()->importChatConversation(pf::Data::fromString("not json"));
    EXPECT_EQ(store()->objects<OVChatConversation>().count(), 1u);

    manager()->clearData();
    EXPECT_EQ(conversation(id), nullptr);
    manager()->importChatConversation(exported);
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
    ASSERT_TRUE(store()->write([&] { store()->add(french, true); }).ok());
    ASSERT_TRUE(playUntil([&] { return pendingQuestion("fr-conversation") != nullptr; }));
    auto messages = conversation("fr-conversation")->allMessages();
    ASSERT_EQ(messages.size(), 2u);
    const std::string greeting = messages[0]->content();
    EXPECT_TRUE(greeting.find("Bonjour") != std::string::npos ||
                greeting.find("Salut") != std::string::npos ||
                greeting.find("Bienvenue") != std::string::npos)
        << greeting;
    EXPECT_EQ(conversation("fr-conversation")->defaultLanguageCode(), "en");
}
