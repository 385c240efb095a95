// The demo store of downloadable bots: a form screen that lists the bot server's newest bots
// which the local bot library does not hold as its newest build, and downloads a tapped bot,
// or one whose uuid the user types after "Redeem", through the bot server client.
//
// The caller fetches the server's list (OVAPIManager::getAllAvailableLastestBotsInfo) and
// makes the store with controller(), which wraps it in a navigation controller without
// back-button titles; the caller presents that. The list is built once, when the view loads.
// The store never closes itself: a successful download and the close button only call
// dismissBlock, and its creator refreshes its own list and dismisses the store. A failed
// download shows the error's text in an alert and leaves the store as it was. While a
// download runs, the store's own progress overlay covers its list, under its bar: the close
// button (or Escape) still leaves the store, and the rest of the window never waits on the
// download.
//
// Entries are the server's objects as received; the store reads "name", "description",
// "version", "avatarUrl", "uuid" and "build". An entry without a whole-number "build" never
// counts as held by the library; an entry without a text "uuid" is listed but downloads
// nothing when tapped; a missing "description" or "version" leaves its subtitle line out.
//
// The rows' download blocks hold the store weakly. A download that ends after the store has
// been left is still told: a success calls the dismissBlock the store had when the download
// started (its creator shows the new bot), a failure shows its alert over whatever screen the
// key window shows, titled with the bot it is about (the entry's name, else the uuid), since the
// person may be elsewhere by then. A failure is not shown at all once a download of the same
// uuid started after it has succeeded: the person tried again and has the bot. A download
// started from the "Redeem" alert keeps the store alive until it finishes. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"
#include "platform/components/ProgressOverlay.hpp"
#include "platform/runtime/Value.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"

class OVBotsStoreViewController : public NFBStandardTableViewController {
public:
    using DismissBlock = std::function<void()>;

    // The screen title.
    static constexpr const char* kTitle = "Talvane Store";
    // The empty-state title shown when no entry is left to offer.
    static constexpr const char* kNoNewBotsTitle = "No new bots available";
    // Texts of the download-by-uuid alert and of the bar button that opens it.
    static constexpr const char* kRedeemButtonTitle = "Redeem";
    static constexpr const char* kRedeemAlertTitle = "Download a new bot";
    static constexpr const char* kRedeemAlertMessage =
        "You're about to download a new bot.\nPlease enter its UUID.";
    static constexpr const char* kRedeemPlaceholder = "Bot UUID";
    // The title of a failed download's alert, over the store or after it was left, around the
    // bot's name in quotes.
    static constexpr const char* kLateFailureTitleStart = "The bot ";
    static constexpr const char* kLateFailureTitleEnd = " was not downloaded";
    // The side of every row's image, in points.
    static constexpr pf::CGFloat kImageSide = 30;

    explicit OVBotsStoreViewController(pf::UITableViewStyle style = pf::UITableViewStyle::plain);
    OVBotsStoreViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle);

    // The bot server's newest bots, one entry per bot, in the order received.
    std::vector<pf::Object> botsInfo;
    // Called when the store is done: a download succeeded (also once the store has been left)
    // or the close button was pressed.
    DismissBlock dismissBlock;

    // A store over `botsInfo` (plain table style) as the root of a new
    // NKNoBackButtonTitleNavigationController, which the caller presents.
    static std::shared_ptr<pf::UINavigationController> controller(std::vector<pf::Object> botsInfo,
                                                                  DismissBlock dismissBlock);

    // Close (system stop item) on the left, "Redeem" on the right.
    virtual void initNavigationBar();
    // Calls dismissBlock when set; nothing else.
    virtual void closedButtonPressed();
    // Asks for a bot uuid in a text-field alert and downloads it; an empty text does nothing.
    virtual void redeemBotUuid();
    // The standard row of one entry: name, description and version, avatar over the
    // placeholder image, no disclosure indicator; a tap downloads the entry's uuid.
    virtual std::shared_ptr<NFBRow> rowForBotInfo(const pf::Object& botInfo);
    // No background without content; the empty-state view "No new bots available" otherwise.
    virtual void updateEmptyView(bool hasContent);

    // One section of the entries whose build and uuid match no newest local build.
    std::vector<std::shared_ptr<NFBSection>> buildModel() override;
    void viewDidLoad() override;

    // The spinner over the store's list, shown while at least one of its downloads runs.
    const pf::ProgressOverlay& downloadOverlay() const { return m_downloadOverlay; }

private:
    // Downloads `botUuid` under the store's progress overlay, while `weakStore` lives;
    // `keepAlive`, when set, holds the store until the download ends. The outcome is told as
    // the class comment says; `botName` names the bot in an error told after the store was
    // left. The error's alert shows the bot server client's message, which quotes a uuid (a
    // text a user typed or pasted, of any length) as an excerpt.
    static void downloadBot(const std::string& botUuid, const std::string& botName,
                            std::weak_ptr<OVBotsStoreViewController> weakStore,
                            std::shared_ptr<OVBotsStoreViewController> keepAlive);
    void downloadStarted();
    void downloadEnded();
    std::shared_ptr<OVBotsStoreViewController> self();

    pf::ProgressOverlay m_downloadOverlay;
    int m_downloadsRunning = 0;
};
