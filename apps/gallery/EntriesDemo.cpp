// Entries of the demo launcher and the bot store.
#include <filesystem>

#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/demo/OVBotsStoreViewController.hpp"
#include "Merrow/demo/OVMainConversationController.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "apps/gallery/GalleryChat.hpp"
#include "apps/gallery/GalleryEntries.hpp"
#include "apps/gallery/GallerySupport.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/testkit/net/ScriptedTransport.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UILabel.hpp"

namespace gallery {

namespace {

void launcher(Stage& stage) {
    installSampleBots();
    requireOk(OVManager::shared()->initialize({}, false), "the entry point did not start");
    stage.showInNavigation(OVMainConversationController::controller());
    stage.settle(2);
}

// A finger on the middle of the first view of type T that `match` finds in the window.
template <class T>
void tapFirst(Stage& stage, const std::function<bool(const T&)>& match, const std::string& what) {
    auto view = findView<T>(stage.window(), match);
    if (!view) {
        pf::fatal("the screen shows no " + what);
    }
    const pf::Rect bounds = view->bounds();
    pf::test::tapAt(*stage.window(), view->convert(pf::Point{bounds.midX(), bounds.midY()}, nullptr));
}

// The launcher's row of "Survey" tapped: the bot's conversation screen is pushed, with the
// back item, the bot's name and the Test and Restart items in its bar.
void conversationFromLauncher(Stage& stage) {
    launcher(stage);
    requireOk(OVManager::shared()->registerBot("survey", OVBotFetchingStrategy::offline("survey.json")),
              "the survey bot was not registered");
    tapFirst<pf::UILabel>(
        stage, [](const pf::UILabel& label) { return label.text() == "Survey"; }, "row of the survey bot");
    stage.settle(4);
}

// Taps the row labelled `label` while the stage's bot server answers the update check (/bot) a
// minute later, and lets a second pass.
void tapWhileTheBotServerTakesAMinute(Stage& stage, const std::string& label, const char* what) {
    auto transport =
        std::dynamic_pointer_cast<pf::test::ScriptedTransport>(pf::HttpClient::shared()->transport());
    if (!transport) {
        pf::fatal("the stage answers no request");
    }
    transport->answer(pf::HttpMethod::Get, "/bot", 200, "{}", 60);
    tapFirst<pf::UILabel>(
        stage, [&](const pf::UILabel& row) { return row.text() == label; }, what);
    stage.settle(1);
}

// The launcher's row of "Survey" tapped while the bot server takes its time over the update check
// (its answer is a minute away): the row shows a spinner while the conversation is starting.
void launcherStarting(Stage& stage) {
    launcher(stage);
    OVBotServerSettings::shared()->setUrl("https://bots.example.com");
    OVBotServerSettings::shared()->setToken("gallery");
    requireOk(OVManager::shared()->registerBot("survey", OVBotFetchingStrategy::online()),
              "the survey bot was not registered");
    tapWhileTheBotServerTakesAMinute(stage, "Survey", "row of the survey bot");
}

// The Test item of the conversation screen tapped: the list of the input catalogue.
void testMenu(Stage& stage) {
    conversationFromLauncher(stage);
    tapFirst<pf::UIButton>(
        stage, [](const pf::UIButton& button) { return button.title(pf::UIControlState::normal) == "Test"; },
        "Test item");
    stage.settle(2);
}

pf::Object storeEntry(const std::string& uuid, const std::string& name, const std::string& description,
                      std::int64_t version, const std::string& avatar) {
    return pf::Object{{"uuid", uuid},       {"build", version * 10},
                      {"name", name},       {"description", description},
                      {"version", version}, {"avatarUrl", "https://bots.example.com/" + avatar + ".png"}};
}

void store(Stage& stage) {
    installSampleBots();
    requireOk(OVManager::shared()->initialize({}, false), "the entry point did not start");
    stage.show(OVBotsStoreViewController::controller(
        {storeEntry("recipes", "Recipes", "Ideas for tonight's dinner, from what is in your fridge", 3,
                    "welcome"),
         storeEntry("travel", "Travel", "Plans a weekend away", 1, "survey"),
         storeEntry("fitness", "Fitness coach", "A short workout every morning", 12, "welcome")},
        [] {}));
    stage.settle(2);
}

// A row tapped while the bot server takes its time (its answer is a minute away): the store's
// spinner covers its list, under its bar, whose close button stays usable.
void storeDownloading(Stage& stage) {
    store(stage);
    OVBotServerSettings::shared()->setUrl("https://bots.example.com");
    OVBotServerSettings::shared()->setToken("gallery");
    OVManager::shared()->registeredBots().insert_or_assign("travel",
                                                           OVBotFetchingStrategy::offline("travel.json"));
    tapWhileTheBotServerTakesAMinute(stage, "Travel", "row of the Travel bot");
}

void storeEmpty(Stage& stage) {
    installSampleBots();
    requireOk(OVManager::shared()->initialize({}, false), "the entry point did not start");
    stage.show(OVBotsStoreViewController::controller({}, [] {}));
    stage.settle(2);
}

}  // namespace

void addDemoEntries(std::vector<Entry>& entries) {
    entries.push_back({"demo_launcher", "The demo launcher with the sample bots", launcher, {}});
    entries.push_back(
        {"demo_launcher_starting",
         "The demo launcher starting a bot whose update check takes its time: a spinner in its row",
         launcherStarting,
         {}});
    entries.push_back({"demo_conversation",
                       "A conversation opened from the launcher: back item, title, Test and Restart",
                       conversationFromLauncher,
                       {}});
    entries.push_back({"demo_test_menu", "The Test menu of the conversation screen", testMenu, {}});
    entries.push_back({"bot_store", "The bot store with three bots to download", store, {}});
    entries.push_back({"bot_store_downloading",
                       "The bot store downloading a bot: its spinner over the list, under the bar",
                       storeDownloading,
                       {}});
    entries.push_back(
        {"bot_store_empty", "The bot store with nothing new: its empty-state view", storeEmpty, {}});
}

}  // namespace gallery
