// The demo launcher: a form screen listing the bots of the local bot library, either the
// newest build of every bot (one section) or every build grouped by bot (one section per
// bot), that opens a new conversation on the tapped bot through the entry point and pushes
// its conversation screen. Three right bar buttons open the bot store, switch between the two
// list modes and open an editor for the initial-context JSON text kept in the user defaults
// under "initialContext", whose entries every conversation the launcher opens starts with. It
// also listens for "didFindABotUpdateNotification" (object: a bot uuid), refreshes its list
// and offers to open the updated bot.
//
// The host makes it with controller() and shows it inside a navigation controller of its own.
// The list is read from the library at start, on the history button, by refreshBot(), when
// the store's dismiss block runs (its close button, or a download of the store that succeeded,
// also one that ends after the store was left: the block closes the store only while it is
// still presented), on each update notification and whenever the library says
// that a bot it listed by its identity alone is whole (kDidDecodeABotNotification): a row
// shown with the placeholder and without its comment while the bot's file is being decoded
// then gets them by itself.
//
// While a bot's conversation is starting (the entry point checks the bot server for a newer
// build first), its rows show a turning spinner and the bot takes no other opening: a second tap,
// the update alert's open action or openLastBot() do nothing until the first opening has ended.
//
// Callbacks that wait for the entry point (opening a bot, the latest-bots list) hold the
// launcher until they run; row selections, the update alert's open action, the store's
// dismiss block and the editor's callback hold it weakly. The observations end with the
// launcher. Texts come from the host's table first, then the framework's; the developer line
// "open bot: …" is a trace line. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"
#include "Merrow/botmodel/OVContextObject.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "platform/runtime/Notification.hpp"
#include "platform/runtime/ObservationToken.hpp"

class OVChatMessageViewController;

// The notification a host posts, with a bot uuid as object, when it learns of a new build.
inline constexpr const char* kDidFindABotUpdateNotification = "didFindABotUpdateNotification";

class OVMainConversationController : public NFBStandardTableViewController {
public:
    using BotPtr = std::shared_ptr<const OVWMBot>;
    // The view controller of a conversation screen. The conversation screen's library, where
    // that screen is a view controller, installs it at start-up with setConversationScreenView.
    using ConversationScreenView = std::function<std::shared_ptr<pf::UIViewController>(
        const std::shared_ptr<OVChatMessageViewController>&)>;

    static constexpr const char* kTitle = "Merrow Demo";
    // The user-defaults key of the initial-context text.
    static constexpr const char* kInitialContextKey = "initialContext";
    // The user-defaults key of the text the editor last refused, which it opens on next.
    static constexpr const char* kInitialContextDraftKey = "initialContextDraft";
    static constexpr const char* kInvalidJsonMessage = "Invalid JSON";
    static constexpr const char* kCannotOpenMessage = "Cannot open chat conversation controller.";
    // The title of the error of a bot that was not opened (its update check failed, say), which
    // names the bot by its name, or its uuid when it has none: "The bot "Kay" was not opened".
    static constexpr const char* kNotOpenedTitleStart = "The bot ";
    static constexpr const char* kNotOpenedTitleEnd = " was not opened";
    // The side of every row's image, in points.
    static constexpr pf::CGFloat kImageSide = 30;

    explicit OVMainConversationController(pf::UITableViewStyle style = pf::UITableViewStyle::plain);
    OVMainConversationController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle);
    ~OVMainConversationController() override;

    // The bots shown, as last read from the library, by ascending build.
    std::vector<BotPtr> bots;
    // False: the newest build of each bot; true: every build, one section per bot.
    bool showHistory = false;
    // The entries of the saved initial-context text, once read (by the editor, restoreContext()
    // or the opening of a bot).
    std::optional<std::vector<OVContextObject>> currentInitialContext;

    static void setConversationScreenView(ConversationScreenView view);

    // A new launcher with the grouped table style, not wrapped in a navigation controller.
    static std::shared_ptr<OVMainConversationController> controller();

    // One section without header: a row for the newest build of each bot, in the order in
    // which the bots first appear in `bots`; empty without bots.
    virtual std::vector<std::shared_ptr<NFBSection>> sectionForLatestVersion();
    // One section without header per bot, its builds by ascending build; none without bots.
    virtual std::vector<std::shared_ptr<NFBSection>> sectionAllVersion();
    // The row of one build: name, comment and "Version <build>", avatar over the placeholder
    // image, a spinner while the bot is starting; a tap opens the bot.
    virtual std::shared_ptr<NFBRow> rowForBot(const BotPtr& bot);
    // openBot with bots[index]; the index must lie within `bots`.
    virtual void openLastBot(std::size_t index);
    // Clears the conversation whose id is the bot's uuid, creates a new conversation on the
    // bot with the entries of the saved initial-context text as its context (none when that
    // text is no JSON object) and pushes its screen; shows the error when no screen comes back.
    // Does nothing while a conversation of the same bot is starting.
    virtual void openBot(const BotPtr& bot);
    // bots = the library's bots by ascending build.
    virtual void setupBots();
    // Opens the bot store over the server's latest bots, under the progress overlay.
    virtual void downloadButtonPressed();
    // Switches the list mode and rebuilds the list.
    virtual void showHideHistory();
    // setupBots() then updateUI().
    virtual void refreshBot();
    // From right to left: add (store), history, "{}" (initial-context editor).
    virtual void updateRightBarButtonItems();
    // Observes the update notification and the library's kDidDecodeABotNotification, which
    // refreshes the list.
    virtual void addObservers();
    virtual void removeObservers();
    // Refreshes the list, then offers the bot when the object is a uuid.
    virtual void botUpdateReceivedNotification(const pf::Notification& notification);
    // The action sheet offering to open the newest build of `botUuid`, only while the launcher
    // is its navigation controller's top screen and the library holds that bot.
    virtual void showBotUpdateAlert(const std::string& botUuid);
    // currentInitialContext = the entries of the saved text, when it is a JSON object.
    virtual void restoreContext();
    // Pushes the editor of the initial-context text. A changed text that is taken is saved as
    // the editor leaves and its entries become currentInitialContext. A text that is refused,
    // with the alert "Invalid JSON" when it is no JSON object, or with one that names the
    // entries whose value is not an object with "value" (the first three, then how many more)
    // and shows the form they take, leaves the text in use and currentInitialContext as they
    // were; it is saved as a draft under kInitialContextDraftKey, which the editor opens on
    // until a text is taken, and leaving the draft as it stands refuses it again.
    virtual void setupInitialContext();

    // Whether a conversation of the bot `botUuid` is starting.
    bool isStarting(const std::string& botUuid) const { return m_startingBots.contains(botUuid); }

    // sectionAllVersion() in history mode, else sectionForLatestVersion().
    std::vector<std::shared_ptr<NFBSection>> buildModel() override;
    void viewDidLoad() override;

    // Rows offer no swipe action.
    std::optional<std::shared_ptr<pf::UISwipeActionsConfiguration>> leadingSwipeActionsConfigurationForRowAt(
        pf::UITableView& tableView, const pf::IndexPath& indexPath) override;
    std::optional<std::shared_ptr<pf::UISwipeActionsConfiguration>> trailingSwipeActionsConfigurationForRowAt(
        pf::UITableView& tableView, const pf::IndexPath& indexPath) override;

private:
    std::shared_ptr<OVMainConversationController> self();
    // Puts the spinner in, or takes it out of, the shown cells of the rows of `botUuid`.
    void showStarting(const std::string& botUuid);
    // The uuids of the bots whose conversation is starting.
    std::set<std::string> m_startingBots;
    pf::ObservationToken m_updateToken;
    pf::ObservationToken m_decodeToken;
};
