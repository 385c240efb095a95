/*
 * Prepares conversations for the chat entries in two ways. `openWelcome` starts the engine,
 * registers the bot and asks the entry point for a screen. The other way leaves the engine alone:
 * `storedConversation` writes a record to the store, `append` and `markFailed` edit its messages,
 * and `showConversation` puts it on a screen built directly. Both ways end in a navigation
 * controller on the stage, and a failed step stops the gallery with a message.
 */
#include "apps/gallery/GalleryChat.hpp"

#include <filesystem>
#include <optional>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/chatscreen/ChatScreenStoryboard.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "Merrow/theme/OVAppearance.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/store/Store.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"

namespace gallery {

namespace {

// Only stored on the record here; this code does not load it.
constexpr const char* kAvatarUrl = "https://bots.example.com/welcome.png";

// The conversation screen, showing the gallery's input for the last message when it has one.
class GalleryChatScreen : public OVChatMessageViewController {
public:
    using OVChatMessageViewController::OVChatMessageViewController;
    std::shared_ptr<OVInputType> input;

    // Messages are compared by id. With `input` set, the last message of the conversation gets it
    // and other messages get the base class's choice; the same happens when there is no input,
    // conversation or last message. The last message is looked up on each call, so a newly
    // appended one takes over the input.
    std::shared_ptr<OVInputType> getInputType(const OVChatMessage& message) override {
        if (input && conversation && conversation->messages().last() &&
            conversation->messages().last()->id() == message.id()) {
            return input;
        }
        return OVChatMessageViewController::getInputType(message);
    }
};

void check(const pf::Result<void>& result, const char* what) {
    if (!result.ok()) {
        pf::fatal(std::string(what) + ": " + result.error().localizedDescription);
    }
}

}  // namespace

void installSampleBots() {
    const auto directory = OVBotImportManager::shared()->botsDirectory();
    // Does nothing when the directory already exists.
    std::filesystem::create_directories(directory);
    for (const std::string bot : {"welcome", "survey"}) {
        // The copy gets the suffix "-1": "welcome.json" becomes "welcome-1.json". Overwriting lets
        // this run again for each stored conversation, where a plain copy would throw on the
        // existing file.
        std::filesystem::copy_file(pf::Bundle::resourcesRoot() / "bots" / (bot + ".json"),
                                   directory / (bot + "-1.json"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Comes after the copies, so that the reload finds the new files.
    OVBotImportManager::shared()->reloadCache();
}

void requireOk(const pf::Result<void>& result, const std::string& what) {
    if (!result) {
        pf::fatal(what + ": " + result.error().localizedDescription);
    }
}

std::shared_ptr<OVChatMessageViewController> openWelcome(Stage& stage) {
    requireOk(OVManager::shared()->initialize({}, false), "the entry point did not start");
    requireOk(OVManager::shared()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json")),
              "the welcome bot was not registered");
    std::shared_ptr<OVChatMessageViewController> screen;
    std::optional<pf::Error> failure;
    // The callback writes to local variables by reference and they are read right after the call.
    // This relies on the callback running before `controller` returns; an answer that came later
    // would be too late and end in the fatal error below, with "none" as its reason.
    OVManager::shared()->controller(
        OVChatConversation("welcome", "welcome-gallery"), nullptr, {},
        [&](std::shared_ptr<OVChatMessageViewController> made, std::optional<pf::Error> error) {
            screen = std::move(made);
            failure = std::move(error);
        });
    if (failure || !screen) {
        pf::fatal("the entry point gave no conversation screen: " +
                  (failure ? failure->localizedDescription : std::string("none")));
    }
    stage.showInNavigation(screen);
    return screen;
}

std::shared_ptr<OVChatConversation> storedConversation(const std::string& id) {
    // Bots and appearance are set here because this way does not go through `OVManager`, as
    // `openWelcome` does.
    installSampleBots();
    OVAppearanceManager::shared()->appearance =
        OVAppearance::defaultAppearance(OVAppearance::defaultMainColor(), std::nullopt);
    auto store = ov::WorkflowManager();
    auto record = std::make_shared<OVChatConversation>("welcome", id, std::vector<OVContextObject>{});
    record->setAvatarUrl(kAvatarUrl);
    check(store->write([&] { store->add(record, true); }), "the conversation could not be stored");
    // Looked up again by id, so callers work with the store's object for that id.
    return store->object<OVChatConversation>(id);
}

std::shared_ptr<OVChatMessage> append(const std::shared_ptr<OVChatConversation>& conversation,
                                      const OVMessageContent& content, bool fromBot, double at,
                                      std::optional<std::string> backgroundAnimation) {
    auto store = ov::WorkflowManager();
    auto message = std::make_shared<OVChatMessage>();
    // The fields and the link to the conversation are set in one write, so the store does not hold
    // a half-filled message in between. The one date serves as both sending and update time.
    check(store->write([&] {
        message->setContent(content);
        message->setIsFromServer(fromBot);
        message->setStatus("sent");
        message->setSendingDate(pf::Date(at));
        message->setUpdatedAt(pf::Date(at));
        message->setBackgroundAnimation(backgroundAnimation);
        conversation->messages().append(message);
    }),
          "the message could not be stored");
    return message;
}

void markFailed(const std::shared_ptr<OVChatMessage>& message, const std::string& errorMessage) {
    auto store = ov::WorkflowManager();
    // Status and text change in one write, so the failed state is not stored without its
    // explanation.
    check(store->write([&] {
        message->setStatus("error");
        message->setErrorMessage(errorMessage);
    }),
          "the message could not be marked as failed");
}

std::shared_ptr<OVChatMessageViewController> showConversation(
    Stage& stage, const std::shared_ptr<OVChatConversation>& conversation, std::shared_ptr<OVInputType> input,
    double settle) {
    auto screen =
        std::make_shared<GalleryChatScreen>(std::string(ov::kChatMessageSceneId), ov::MerrowBundle());
    // Conversation and input are set before the screen is shown, since `getInputType` reads both
    // once messages are displayed.
    screen->conversation = conversation;
    screen->input = std::move(input);
    stage.showInNavigation(screen);
    stage.settle(settle);
    return screen;
}

}  // namespace gallery
