// Entries of the demo launcher and the bot store.
#include <filesystem>

#include "Merrow/demo/OVBotsStoreViewController.hpp"
#include "Merrow/demo/OVMainConversationController.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "apps/gallery/GalleryChat.hpp"
#include "apps/gallery/GalleryEntries.hpp"

namespace gallery {

namespace {

void launcher(Stage& stage) {
    installSampleBots();
    OVManager::shared()->initialize({}, false);
    stage.showInNavigation(OVMainConversationController::controller());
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
    OVManager::shared()->initialize({}, false);
    stage.show(OVBotsStoreViewController::controller(
        {storeEntry("recipes", "Recipes", "Ideas for tonight's dinner, from what is in your fridge", 3,
                    "welcome"),
         storeEntry("travel", "Travel", "Plans a weekend away", 1, "survey"),
         storeEntry("fitness", "Fitness coach", "A short workout every morning", 12, "welcome")},
        [] {}));
    stage.settle(2);
}

void storeEmpty(Stage& stage) {
    installSampleBots();
    OVManager::shared()->initialize({}, false);
    stage.show(OVBotsStoreViewController::controller({}, [] {}));
    stage.settle(2);
}

}  // namespace

void addDemoEntries(std::vector<Entry>& entries) {
    entries.push_back({"demo_launcher", "The demo launcher with the sample bots", launcher, {}});
    entries.push_back({"bot_store", "The bot store with three bots to download", store, {}});
    entries.push_back(
        {"bot_store_empty", "The bot store with nothing new: its empty-state view", storeEmpty, {}});
}

}  // namespace gallery
