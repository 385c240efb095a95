// A store download that the person left behind fails while they answer a bot in a conversation
// opened from the launcher: its alert, which names the bot it is about, keeps the keys from the
// answer bar beneath it, and once it is closed the typing goes on in the bar, where Return
// answers. Driven at the window, over a bot server on 127.0.0.1 that holds its answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/demo/OVBotsStoreViewController.hpp"
#include "Merrow/demo/OVMainConversationController.hpp"
#include "Merrow/sdk/tests/BotFileScreenFixture.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/net/HeldAnswers.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/core/UITextField.hpp"

using namespace sdk_test;

namespace {

// One question answered in a text field ("givenName": Return answers), then the end.
constexpr const char* kNameBot = R"({
  "id": "name-1", "uuid": "name", "name": "Name", "build": 1, "majorVersion": 1, "apiVersion": 3,
  "isAbActivated": false, "defaultLanguageCode": "en",
  "nodes": [
    {"id": "ask", "sequence": 1, "messageId": "m-ask", "inputId": "i-ask", "defaultNextNodeId": "end"},
    {"id": "end", "sequence": 2, "messageId": "m-end", "endType": "default", "showEndButton": true}],
  "messages": [{"id": "m-ask", "textId": "ab-ask", "type": "text"},
               {"id": "m-end", "textId": "ab-end", "type": "text"}],
  "abTestingStrings": [{"id": "ab-ask", "localizedStringIds": ["ls-ask"]},
                       {"id": "ab-end", "localizedStringIds": ["ls-end"]}],
  "rules": [],
  "inputs": [{"type": "givenName", "contextKey": "name", "id": "i-ask"}],
  "localizedStrings": [{"id": "ls-ask", "stringTranslationIds": ["t-ask"]},
                       {"id": "ls-end", "stringTranslationIds": ["t-end"]}],
  "stringTranslations": [{"id": "t-ask", "languageCode": "en", "text": "Your name?"},
                         {"id": "t-end", "languageCode": "en", "text": "Noted."}]
})";

constexpr const char* kLateTitle = "The bot \"Forecast\" was not downloaded";

pf::Point centreInWindow(const pf::UIView& view) {
    return view.convert(view.bounds(), nullptr).mid();
}

// The launcher at the root of the key window; its store lists the bot "F1" ("Forecast"), whose
// download the bot server holds until the test lets it go and then refuses with status 503.
class LateStoreErrorTest : public BotFileScreenTest {
protected:
    LateStoreErrorTest() {
        registerBotFile("name", kNameBot);
        // The launcher lists the bot "Name" alone: the sample bot that the engine fixture registers
        // has its picture on a web server, which a test never reaches.
        auto library = OVBotImportManager::shared();
        for (const auto& file : std::filesystem::directory_iterator(library->botsDirectory())) {
            if (!file.path().filename().string().starts_with("name")) {
                std::filesystem::remove(file.path());
            }
        }
        library->reloadCache();
        OVManager::shared()->registeredBots().insert_or_assign("F1",
                                                               OVBotFetchingStrategy::offline("F1.json"));
        pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
        server.server().set_keep_alive_max_count(1);
        server.server().Get("/allLatestBots", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"bots": [{"uuid": "F1", "build": 1, "name": "Forecast"}]})",
                            "application/json");
        });
        server.server().Get("/bot", [held = held](const httplib::Request& req, httplib::Response& res) {
            held->hold(req.get_param_value("botUuid"));
            res.status = 503;
            res.set_content("Down for maintenance", "text/plain");
        });
        server.start();
        OVBotServerSettings::shared()->setUrl(server.baseUrl());
        OVBotServerSettings::shared()->setToken("Tk0123456789abcdefghijklmnopqrstuvwxyzAB");
        launcher = OVMainConversationController::controller();
        navigation = std::make_shared<pf::UINavigationController>(
            std::static_pointer_cast<pf::UIViewController>(launcher));
        window->setRootViewController(navigation);
        settle();
    }
    ~LateStoreErrorTest() override { held->releaseAll(); }

    std::shared_ptr<pf::UIAlertController> topAlert() {
        return std::dynamic_pointer_cast<pf::UIAlertController>(pf::topViewController(*window));
    }

    // At the window: the launcher's "+", the store's row "Forecast", then Escape once the server
    // holds the download under `key` ("F1" for the first, "F1#2" for the second...).
    void startTheDownloadAndLeaveTheStore(const std::string& key = "F1") {
        window->layoutIfNeeded();
        const auto& items = navigation->navigationBar()->rightItemViews();
        ASSERT_EQ(items.size(), 3u);
        pf::test::tapAt(*window, centreInWindow(*items[0]));
        ASSERT_TRUE(clock.runUntil([&] { return navigation->presentedViewController() != nullptr; }));
        settle();
        auto storeNavigation =
            std::dynamic_pointer_cast<pf::UINavigationController>(navigation->presentedViewController());
        ASSERT_TRUE(storeNavigation);
        auto store =
            std::dynamic_pointer_cast<OVBotsStoreViewController>(storeNavigation->topViewController());
        ASSERT_TRUE(store);
        auto cell = store->tableView()->cellForRow(pf::IndexPath::forRow(0, 0));
        ASSERT_TRUE(cell);
        pf::test::tapAt(*window, centreInWindow(*cell));
        ASSERT_TRUE(clock.runUntil([&] { return held->isHeld(key); }));
        EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
        settle();
        ASSERT_FALSE(navigation->presentedViewController()) << "the store is left";
    }

    // At the window: taps the launcher's row of the bot "Name"; false when it shows none.
    bool tapTheNameBot() {
        const auto& rows = launcher->content.at(0)->content;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (rows[row]->title != "Name") {
                continue;
            }
            window->layoutIfNeeded();
            auto cell = launcher->tableView()->cellForRow(pf::IndexPath::forRow(static_cast<long>(row), 0));
            if (!cell) {
                break;
            }
            pf::test::tapAt(*window, centreInWindow(*cell));
            return true;
        }
        ADD_FAILURE() << "the launcher shows no row \"Name\"";
        return false;
    }

    // At the window: the launcher's row of the bot "Name"; the conversation screen it pushes.
    std::shared_ptr<OVChatMessageViewController> openTheNameBot() {
        if (!tapTheNameBot()) {
            return nullptr;
        }
        playUntil([&] { return navigation->topViewController() != launcher; });
        return std::dynamic_pointer_cast<OVChatMessageViewController>(navigation->topViewController());
    }

    // The texts the person answered, in order.
    static std::vector<std::string> answers(const OVChatMessageViewController& screen) {
        std::vector<std::string> texts;
        for (const auto& message : screen.conversation->allMessages()) {
            if (message->isFromServer()) {
                continue;
            }
            const auto content = message->messageContent();
            const auto* text = content.as<OVMessageContent::Text>();
            texts.push_back(text ? text->text : "(not a text)");
        }
        return texts;
    }

    pf::test::LoopbackServer server;
    std::shared_ptr<pf::test::HeldAnswers> held = std::make_shared<pf::test::HeldAnswers>();
    std::shared_ptr<OVMainConversationController> launcher;
};

TEST_F(LateStoreErrorTest, keysTypedWhileALateErrorCoversAConversationNeverReachItsAnswerBar) {
    startTheDownloadAndLeaveTheStore();
    auto screen = openTheNameBot();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(playUntil([&] { return screen->currentKeyboardInput != nullptr; }));
    settle();
    auto bar = std::dynamic_pointer_cast<pf::UITextField>(window->firstResponder());
    ASSERT_TRUE(bar) << "the answer bar's field has the keys";
    ASSERT_TRUE(pf::test::typeText(*window, "Ad"));
    EXPECT_EQ(bar->text(), "Ad");

    held->release("F1");
    ASSERT_TRUE(clock.runUntil([&] { return topAlert() != nullptr; }));
    settle();
    auto late = topAlert();
    EXPECT_EQ(late->presentingViewController(), navigation);
    EXPECT_EQ(late->title(), std::optional<std::string>("The bot \"Forecast\" was not downloaded"));
    EXPECT_TRUE(late->message().value_or("").starts_with("The bot server " + server.baseUrl()))
        << late->message().value_or("");

    EXPECT_FALSE(pf::test::typeText(*window, "a"));
    EXPECT_FALSE(pf::test::pressKey(*window, pf::UIKey::returnKey));
    EXPECT_FALSE(pf::test::pressKey(*window, pf::UIKey::backspace));
    settle(2);
    EXPECT_EQ(bar->text(), "Ad");
    EXPECT_TRUE(answers(*screen).empty()) << "nothing was answered under the alert";
    EXPECT_EQ(topAlert(), late);

    EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
    settle();
    EXPECT_FALSE(topAlert());
    EXPECT_TRUE(bar->isFirstResponder());
    ASSERT_TRUE(pf::test::typeText(*window, "a"));
    EXPECT_EQ(bar->text(), "Ada");
    EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::returnKey));
    ASSERT_TRUE(playUntil([&] { return !answers(*screen).empty(); }));
    EXPECT_EQ(answers(*screen), (std::vector<std::string>{"Ada"}));
}

// The bot "Name" comes from the bot server, which the launcher asks for its update as it opens it,
// and holds that answer too; the server then fails the store's download and the update check
// together, in either order or at once. Both errors are seen, one after the other: the first to
// come shows, the other waits for it (never over it) and shows once Escape closes the first.
// Nothing is dropped, and the launcher is left usable.
TEST_F(LateStoreErrorTest, twoFailuresLandingTogetherAreBothShownOneAfterTheOther) {
    enum class Order { storeFirst, launcherFirst, atOnce };
    const struct Case {
        const char* what;
        Order order;
    } cases[] = {
        {"the store's failure, then the launcher's", Order::storeFirst},
        {"the launcher's failure, then the store's", Order::launcherFirst},
        {"both at once", Order::atOnce},
    };
    OVManager::shared()->registeredBots().insert_or_assign("name", OVBotFetchingStrategy::online());
    // The warning of a presentation turned away is written.
    pf::Logger::shared().setGate([] { return true; });
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string suffix = round == 0 ? "" : "#" + std::to_string(round + 1);
        ++round;
        pf::test::LogCapture logs;
        startTheDownloadAndLeaveTheStore("F1" + suffix);
        ASSERT_FALSE(HasFatalFailure());
        // The launcher holds itself for the opening it started until that opening has ended.
        const long idle = launcher.use_count();
        ASSERT_TRUE(tapTheNameBot());
        ASSERT_TRUE(clock.runUntil([&] { return held->isHeld("name" + suffix); }));
        EXPECT_GT(launcher.use_count(), idle);
        const auto launcherDone = [&] { return launcher.use_count() == idle; };
        const auto lateShown = [&] {
            return topAlert() && topAlert()->title() == std::optional<std::string>(kLateTitle);
        };
        // One error shows, and the other waits for it.
        const auto bothIn = [&] { return topAlert() && topAlert()->waitingAlerts().size() == 1u; };

        switch (c.order) {
            case Order::storeFirst:
                held->release("F1" + suffix);
                ASSERT_TRUE(clock.runUntil(lateShown));
                held->release("name" + suffix);
                ASSERT_TRUE(clock.runUntil([&] { return launcherDone() && bothIn(); }));
                break;
            case Order::launcherFirst:
                held->release("name" + suffix);
                ASSERT_TRUE(clock.runUntil(launcherDone));
                ASSERT_TRUE(clock.runUntil([&] { return topAlert() != nullptr; }));
                held->release("F1" + suffix);
                ASSERT_TRUE(clock.runUntil(bothIn));
                break;
            case Order::atOnce:
                held->release("F1" + suffix);
                held->release("name" + suffix);
                ASSERT_TRUE(clock.runUntil([&] { return launcherDone() && bothIn(); }));
                break;
        }
        settle();
        auto first = topAlert();
        ASSERT_TRUE(first);
        if (c.order != Order::atOnce) {
            EXPECT_EQ(lateShown(), c.order == Order::storeFirst) << "the first to come shows first";
        }
        EXPECT_EQ(first->presentingViewController(), navigation);

        EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
        settle();
        auto second = topAlert();
        ASSERT_TRUE(second) << "the other error shows once the first is closed";
        EXPECT_NE(second, first);
        EXPECT_EQ(second->presentingViewController(), navigation);
        const auto late = lateShown() ? second : first;
        const auto launchers = lateShown() ? first : second;
        EXPECT_EQ(late->title(), std::optional<std::string>(kLateTitle));
        EXPECT_EQ(launchers->title(), std::optional<std::string>("The bot \"Name\" was not opened"))
            << "it names the bot it is about";
        EXPECT_TRUE(launchers->message().value_or("").starts_with(
            "The bot server " + server.baseUrl() + " answered its update check (/bot) with status 503"))
            << launchers->message().value_or("");

        EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
        settle();
        EXPECT_FALSE(topAlert());
        EXPECT_EQ(pf::topViewController(*window), navigation);
        EXPECT_EQ(navigation->topViewController(), launcher) << "the bot did not open";
        EXPECT_FALSE(logs.contains("Attempt to present")) << logs.messages().front();
    }
}

}  // namespace
