/*
 * Lists the store's bots that the library does not hold and downloads one when its row is chosen
 * or its uuid is typed. buildModel filters the entries and makes the rows; a row or the redeem
 * alert leads to downloadBot, which brackets the transfer with downloadStarted and downloadEnded
 * and then runs the dismiss block or reports the error. The numbering of downloads lives in the
 * service context and not in the controller, so a completion can still use it after the store has
 * been left.
 */
#include "Merrow/demo/OVBotsStoreViewController.hpp"
#include "Merrow/botmodel/PictureAddress.hpp"

#include <algorithm>
#include <cstdint>
#include <map>

#include "DORavuZuzodad/form/NFBCell.hpp"
#include "DORavuZuzodad/form/NFBSection.hpp"
#include "DORavuZuzodad/rows/NFBStandardRow.hpp"
#include "DORavuZuzodad/values/NFBImageAttribute.hpp"
#include "Merrow/botlib/OVAPIManager.hpp"
#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botmodel/MerrowBundle.hpp"
#include "NKExtensions/ui/UIWindowHelpers.hpp"
#include "NKExtensions/widgets/NKAlertShortcuts.hpp"
#include "NKExtensions/widgets/NKEmptyView.hpp"
#include "NKExtensions/widgets/NKNoBackButtonTitleNavigationController.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/values/Url.hpp"

namespace {

std::optional<std::string> textOf(const pf::Object& entry, std::string_view key) {
    auto it = entry.find(key);
    return it != entry.end() ? it->second.asString() : std::nullopt;
}

std::optional<std::int64_t> integerOf(const pf::Object& entry, std::string_view key) {
    auto it = entry.find(key);
    return it != entry.end() ? it->second.asIntegral() : std::nullopt;
}

// Whether the library's newest builds hold this entry: a bot of the same build, and then of
// the same uuid. An entry without a build or a uuid is never held.
bool isHeldLocally(const pf::Object& entry) {
    const auto build = integerOf(entry, "build");
    if (!build) {
        return false;
    }
    for (const auto& bot : OVBotImportManager::shared()->availableLatestBots()) {
        // A bot of another build is passed over even when its uuid matches, so an entry of build 5
        // stays on offer while the library's newest is build 4.
        if (!bot->build || *bot->build != *build) {
            continue;
        }
        const auto uuid = textOf(entry, "uuid");
        if (bot->uuid && uuid && *bot->uuid == *uuid) {
            return true;
        }
    }
    return false;
}

// The store's downloads in this service context, numbered in the order they start, and for each
// uuid the number of the latest one that succeeded.
struct StoreDownloadCount {
    // Incremented before it is used, so the first download is number 1 and the 0 of a uuid without
    // a success ranks below every download.
    std::uint64_t started = 0;
    std::map<std::string, std::uint64_t> succeeded;
};

std::shared_ptr<StoreDownloadCount> storeDownloadCount() {
    return pf::ServiceContext::current().get<StoreDownloadCount>();
}

}  // namespace

OVBotsStoreViewController::OVBotsStoreViewController(pf::UITableViewStyle style)
    : NFBStandardTableViewController(style) {}

OVBotsStoreViewController::OVBotsStoreViewController(std::optional<std::string> nibName,
                                                     std::shared_ptr<pf::Bundle> bundle)
    : NFBStandardTableViewController(std::move(nibName), std::move(bundle)) {}

std::shared_ptr<OVBotsStoreViewController> OVBotsStoreViewController::self() {
    return std::static_pointer_cast<OVBotsStoreViewController>(sharedSelf());
}

std::shared_ptr<pf::UINavigationController> OVBotsStoreViewController::controller(
    std::vector<pf::Object> botsInfo, DismissBlock dismissBlock) {
    auto store = pf::UIViewController::make<OVBotsStoreViewController>(pf::UITableViewStyle::plain);
    // Filled in before the store is handed to the navigation controller, so the entries are in
    // place when buildModel reads them.
    store->botsInfo = std::move(botsInfo);
    store->dismissBlock = std::move(dismissBlock);
    return pf::UIViewController::make<NKNoBackButtonTitleNavigationController>(
        std::static_pointer_cast<pf::UIViewController>(store));
}

void OVBotsStoreViewController::viewDidLoad() {
    NFBStandardTableViewController::viewDidLoad();
    setTitle(std::string(kTitle));
    initNavigationBar();
    // In UIKit an empty footer keeps a plain table from drawing separators below its last row.
    tableView()->setTableFooterView(pf::UIView::make());
    updateUI();
}

void OVBotsStoreViewController::initNavigationBar() {
    auto item = navigationItem();
    auto target =
        std::static_pointer_cast<pf::NSObject>(std::static_pointer_cast<pf::UIViewController>(self()));
    item->setLeftBarButtonItem(
        std::make_shared<pf::UIBarButtonItem>(pf::UIBarButtonSystemItem::stop, target,
                                              PF_SELECTOR(OVBotsStoreViewController, closedButtonPressed)));
    item->setRightBarButtonItem(std::make_shared<pf::UIBarButtonItem>(
        std::optional<std::string>(kRedeemButtonTitle), pf::UIBarButtonItemStyle::plain, target,
        PF_SELECTOR(OVBotsStoreViewController, redeemBotUuid)));
}

void OVBotsStoreViewController::closedButtonPressed() {
    if (dismissBlock) {
        // The call runs on a copy, so the function outlives its own run even if it replaces
        // dismissBlock or releases the store.
        auto block = dismissBlock;
        block();
    }
}

void OVBotsStoreViewController::redeemBotUuid() {
    auto store = self();
    nk::showTextfieldAlert(*this, std::string(kRedeemAlertTitle), std::string(kRedeemAlertMessage),
                           std::string(kRedeemPlaceholder), std::nullopt, [store](const std::string& text) {
                               // The uuid goes out as typed: blanks are kept, and only the
                               // empty text is refused.
                               if (text.empty()) {
                                   return;
                               }
                               // The typed text serves as both uuid and name. The second store
                               // pointer is an owning one that the completion holds, so this
                               // download keeps the store alive, while one started from a row does
                               // not.
                               downloadBot(text, text, store, store);
                           });
}

std::vector<std::shared_ptr<NFBSection>> OVBotsStoreViewController::buildModel() {
    std::vector<std::shared_ptr<NFBRow>> rows;
    for (const auto& entry : botsInfo) {
        if (!isHeldLocally(entry)) {
            rows.push_back(rowForBotInfo(entry));
        }
    }
    // The rows that are left decide, not botsInfo: three entries that are all held locally still
    // bring up the empty view.
    updateEmptyView(!rows.empty());
    return {std::make_shared<NFBSection>(std::move(rows))};
}

std::shared_ptr<NFBRow> OVBotsStoreViewController::rowForBotInfo(const pf::Object& botInfo) {
    std::vector<std::string> lines;
    if (auto description = textOf(botInfo, "description"); description && !description->empty()) {
        lines.push_back(*description);
    }
    if (auto version = integerOf(botInfo, "version")) {
        lines.push_back("Version: " + std::to_string(*version));
    }
    std::optional<std::string> subtitle;
    // Puts each line under the one before and leaves the subtitle absent when there are none: the
    // description "Quiz" and version 2 give "Quiz" above "Version: 2".
    for (const auto& line : lines) {
        subtitle = subtitle ? *subtitle + "\n" + line : line;
    }

    // The rows go into the store's own form, so a strong pointer in a row's action could keep the
    // store alive through itself.
    std::weak_ptr<OVBotsStoreViewController> weakStore = self();
    const auto uuid = textOf(botInfo, "uuid");
    const auto name = textOf(botInfo, "name");
    auto row = std::make_shared<NFBStandardRow>(
        name, std::nullopt, subtitle,
        [weakStore, uuid, name](const std::shared_ptr<NFBRowContext>&, std::function<void()>) {
            // Without a uuid a tap does nothing. An absent or empty name gives way to the uuid, so
            // a failure title has something to quote.
            if (uuid) {
                downloadBot(*uuid, name && !name->empty() ? *name : *uuid, weakStore, nullptr);
            }
        });
    // The form puts a disclosure indicator on every selectable row; the store's rows show none.
    row->updateCellBlock = [](const std::shared_ptr<NFBCell>& cell, const std::shared_ptr<NFBRowContext>&) {
        cell->setAccessoryType(pf::UITableViewCellAccessoryType::none);
    };
    row->image = ov::MerrowImage("default_imagePlaceholder");
    if (auto avatar = textOf(botInfo, "avatarUrl")) {
        row->imageUrl = ov::pictureAddress(*avatar);
    }
    row->imageAttribute = std::make_shared<NFBImageAttribute>(pf::Size{kImageSide, kImageSide});
    row->layoutOption = NKFStandardLayout::verticalLayout(true, true);
    return row;
}

void OVBotsStoreViewController::updateEmptyView(bool hasContent) {
    auto table = tableView();
    if (hasContent) {
        table->setBackgroundView(nullptr);
        return;
    }
    auto empty = NKEmptyView::view();
    empty->setTitleStr(std::string(kNoNewBotsTitle));
    empty->setSubtitleStr(std::nullopt);
    empty->setAdditionnalStr(std::nullopt);
    empty->setActionTitle(std::nullopt);
    empty->setProgressIndicator(false);
    table->setBackgroundView(empty);
}

// Runs one download and settles it in the completion. The number taken at the start orders the
// tries of a uuid, whatever order they finish in. The dismiss block is copied at the start as
// well, because the store may be gone by the end and a success still has to reach its creator.
void OVBotsStoreViewController::downloadBot(const std::string& botUuid, const std::string& botName,
                                            std::weak_ptr<OVBotsStoreViewController> weakStore,
                                            std::shared_ptr<OVBotsStoreViewController> keepAlive) {
    DismissBlock started;
    if (auto store = weakStore.lock()) {
        store->downloadStarted();
        started = store->dismissBlock;
    }
    const std::uint64_t number = ++storeDownloadCount()->started;
    OVAPIManager::shared()->downloadOrUpdateBot(
        botUuid, std::nullopt,
        [botUuid, botName, number, weakStore = std::move(weakStore), keepAlive = std::move(keepAlive),
         started = std::move(started)](std::optional<pf::Error> error) {
            auto store = weakStore.lock();
            if (store) {
                store->downloadEnded();
            }
            auto& succeeded = storeDownloadCount()->succeeded[botUuid];
            if (error) {
                // If download 1 fails after download 2 of the same uuid succeeded, 2 > 1 and
                // nothing is shown. While 2 is still running the entry is 0, and the failure of 1
                // is reported.
                if (succeeded > number) {
                    // A later try of the same bot has brought it: this one's failure is over.
                    return;
                }
                // Said where the person is: over the store while it shows, else, naming the
                // bot, over whatever screen is shown once the store has been left.
                const bool storeShown = store && store->isViewLoaded() && store->view()->window();
                std::shared_ptr<pf::UIViewController> shown = nk::topViewController();
                if (!shown) {
                    shown = store;
                }
                if (!shown) {
                    return;
                }
                if (storeShown) {
                    nk::showError(*shown,
                                  kLateFailureTitleStart + pf::quotedExcerpt(botName) + kLateFailureTitleEnd,
                                  *error);
                } else {
                    nk::showAlert(*shown,
                                  kLateFailureTitleStart + pf::quotedExcerpt(botName) + kLateFailureTitleEnd,
                                  error->localizedDescription);
                }
                return;
            }
            // Keeps the number from going back when downloads finish out of order: 2 and then 1
            // leaves 2.
            succeeded = std::max(succeeded, number);
            // Also once the store has been left: its creator shows the bot it now holds.
            if (auto block = store ? store->dismissBlock : started) {
                block();
            }
        });
}

void OVBotsStoreViewController::downloadStarted() {
    // Only the step from 0 to 1 shows the overlay; a second download that starts meanwhile just
    // raises the count.
    if (m_downloadsRunning++ > 0) {
        return;
    }
    // Over the list, under the bar: the close button stays usable, and the spinner leaves the
    // window with the store.
    if (auto navigation = navigationController()) {
        m_downloadOverlay.show(*navigation->view(), navigation->navigationBar());
    } else {
        m_downloadOverlay.show(*view());
    }
}

void OVBotsStoreViewController::downloadEnded() {
    // The count never drops below 0, and only the step from 1 to 0 hides the overlay: with two
    // downloads running, the first to end leaves it up.
    if (m_downloadsRunning > 0 && --m_downloadsRunning == 0) {
        m_downloadOverlay.hide();
    }
}
