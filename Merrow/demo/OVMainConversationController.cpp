#include "Merrow/demo/OVMainConversationController.hpp"
#include "Merrow/botmodel/PictureAddress.hpp"

#include "DORavuZuzodad/choice/NFBNoteViewController.hpp"
#include "DORavuZuzodad/form/NFBCell.hpp"
#include "DORavuZuzodad/form/NFBSection.hpp"
#include "DORavuZuzodad/rows/NFBStandardRow.hpp"
#include "DORavuZuzodad/values/NFBImageAttribute.hpp"
#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botmodel/MerrowBundle.hpp"
#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/demo/OVBotsStoreViewController.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/storemodel/ModelStringConversions.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "NKExtensions/core/CollectionHelpers.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "NKExtensions/widgets/NKAlertShortcuts.hpp"
#include "platform/components/ProgressOverlay.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/runtime/UserDefaults.hpp"
#include "platform/ui/controllers/UIAlertAction.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controls/UIActivityIndicatorView.hpp"
#include "platform/ui/lists/UISwipeActionsConfiguration.hpp"
#include "platform/values/FormatSubstitution.hpp"
#include "platform/values/Url.hpp"

namespace {

struct ScreenViewHolder {
    OVMainConversationController::ConversationScreenView view;
};

std::shared_ptr<ScreenViewHolder> screenViewHolder() {
    return pf::ServiceContext::current().get<ScreenViewHolder>();
}

// The text under `key` in the standard defaults; none when absent or not a text.
std::optional<std::string> savedText(const char* key) {
    auto value = pf::UserDefaults::standard()->value(key);
    return value ? value->asString() : std::nullopt;
}

// The initial-context text in use; the empty text when absent or not a text.
std::string savedInitialContext() {
    return savedText(OVMainConversationController::kInitialContextKey).value_or("");
}

// JSON text of `value` cut to an excerpt, for an alert that shows it.
std::string jsonExcerpt(const pf::Value& value) {
    auto text = pf::writeJson(value);
    return text.ok() ? pf::excerpt(*text) : std::string("…");
}

// What the editor's alert says of the entries of `context` whose value is not an object with
// "value" (entries that would start every conversation as an empty text): the first few by
// name, with the form each takes, its own value put inside, and how many more there are; none
// when every entry has that form.
std::optional<std::string> malformedEntriesMessage(const pf::Object& context) {
    constexpr std::size_t kNamed = 3;
    std::vector<std::string> names;
    std::string forms;
    std::size_t count = 0;
    for (const auto& [key, member] : context) {
        if (member.isObject() && member.find("value") != nullptr) {
            continue;
        }
        if (++count > kNamed) {
            continue;
        }
        names.push_back(pf::quotedExcerpt(key));
        const std::string value = member.isObject() ? std::string("…") : jsonExcerpt(member);
        forms += "\n{" + jsonExcerpt(pf::Value(key)) + ": {\"value\": " + value + "}}";
    }
    if (count == 0) {
        return std::nullopt;
    }
    if (count == 1) {
        return "The entry " + names[0] + " is not an object with \"value\". Write it as:" + forms;
    }
    // "a" and "b"; "a", "b" and "c"; "a", "b", "c" and 2 more.
    std::string listed = names[0];
    for (std::size_t i = 1; i < names.size(); ++i) {
        const bool last = i + 1 == names.size() && count <= kNamed;
        listed += (last ? " and " : ", ") + names[i];
    }
    if (count > kNamed) {
        listed += " and " + std::to_string(count - kNamed) + " more";
    }
    return "The entries " + listed + " are not objects with \"value\". Write them as:" + forms;
}

// Why the editor refuses `text` as the initial context: the alert's message; none when the
// text is taken.
std::optional<std::string> refusal(const std::string& text) {
    auto context = ov::json(text);
    return context ? malformedEntriesMessage(*context)
                   : std::string(OVMainConversationController::kInvalidJsonMessage);
}

// Shows a turning spinner as the cell's accessory while its bot is starting, and none otherwise
// (a reused cell keeps what the row before put there).
void showStartingIn(pf::UITableViewCell& cell, bool starting) {
    auto spinner = std::dynamic_pointer_cast<pf::UIActivityIndicatorView>(cell.accessoryView());
    if (!starting) {
        if (spinner) {
            cell.setAccessoryView(nullptr);
        }
        return;
    }
    if (spinner) {
        return;
    }
    spinner = pf::UIView::make<pf::UIActivityIndicatorView>(pf::UIActivityIndicatorView::Style::gray);
    spinner->setFrame(pf::Rect(pf::Point{0, 0}, spinner->intrinsicContentSize()));
    spinner->startAnimating();
    cell.setAccessoryView(spinner);
}

// The printed form of an optional text of the bot file: Optional("text"), or nil.
std::string printed(const std::optional<std::string>& text) {
    return text ? "Optional(" + pf::quotedExcerpt(*text) + ")" : "nil";
}

}  // namespace

OVMainConversationController::OVMainConversationController(pf::UITableViewStyle style)
    : NFBStandardTableViewController(style) {}

OVMainConversationController::OVMainConversationController(std::optional<std::string> nibName,
                                                           std::shared_ptr<pf::Bundle> bundle)
    : NFBStandardTableViewController(std::move(nibName), std::move(bundle)) {}

OVMainConversationController::~OVMainConversationController() {
    removeObservers();
}

std::shared_ptr<OVMainConversationController> OVMainConversationController::self() {
    return std::static_pointer_cast<OVMainConversationController>(sharedSelf());
}

void OVMainConversationController::setConversationScreenView(ConversationScreenView view) {
    screenViewHolder()->view = std::move(view);
}

std::shared_ptr<OVMainConversationController> OVMainConversationController::controller() {
    return pf::UIViewController::make<OVMainConversationController>(pf::UITableViewStyle::grouped);
}

void OVMainConversationController::viewDidLoad() {
    NFBStandardTableViewController::viewDidLoad();
    setTitle(std::string(kTitle));
    setupBots();
    updateUI();
    updateRightBarButtonItems();
    addObservers();
}

std::vector<std::shared_ptr<NFBSection>> OVMainConversationController::buildModel() {
    return showHistory ? sectionAllVersion() : sectionForLatestVersion();
}

std::vector<std::shared_ptr<NFBSection>> OVMainConversationController::sectionForLatestVersion() {
    std::vector<std::shared_ptr<NFBRow>> rows;
    for (const auto& group : nk::groupBy(bots, [](const BotPtr& bot) { return bot->uuid; })) {
        // `bots` is in ascending build order: the last of a group is its newest build.
        rows.push_back(rowForBot(group.back()));
    }
    return {std::make_shared<NFBSection>(std::move(rows))};
}

std::vector<std::shared_ptr<NFBSection>> OVMainConversationController::sectionAllVersion() {
    std::vector<std::shared_ptr<NFBSection>> sections;
    for (const auto& group : nk::groupBy(bots, [](const BotPtr& bot) { return bot->uuid; })) {
        std::vector<std::shared_ptr<NFBRow>> rows;
        for (const auto& bot : group) {
            rows.push_back(rowForBot(bot));
        }
        sections.push_back(std::make_shared<NFBSection>(std::move(rows)));
    }
    return sections;
}

std::shared_ptr<NFBRow> OVMainConversationController::rowForBot(const BotPtr& bot) {
    // The comment (an empty one too) over the version; a part the bot lacks is left out.
    std::vector<std::string> lines;
    if (bot->comment) {
        lines.push_back(*bot->comment);
    }
    if (bot->build) {
        lines.push_back("Version " + std::to_string(*bot->build));
    }
    std::optional<std::string> subtitle;
    for (const auto& line : lines) {
        subtitle = subtitle ? *subtitle + "\n" + line : line;
    }

    std::weak_ptr<OVMainConversationController> weakLauncher = self();
    auto row = std::make_shared<NFBStandardRow>(
        bot->name, std::nullopt, subtitle,
        [weakLauncher, bot](const std::shared_ptr<NFBRowContext>&, std::function<void()>) {
            if (auto launcher = weakLauncher.lock()) {
                launcher->openBot(bot);
            }
        });
    row->image = ov::MerrowImage("default_imagePlaceholder");
    if (bot->avatarUrl) {
        row->imageUrl = ov::pictureAddress(*bot->avatarUrl);
    }
    row->imageAttribute = std::make_shared<NFBImageAttribute>(pf::Size{kImageSide, kImageSide});
    row->tag = bot->uuid;
    row->layoutOption = NKFStandardLayout::verticalLayout(true, true);
    row->updateCellBlock = [weakLauncher, uuid = bot->uuid](const std::shared_ptr<NFBCell>& cell,
                                                            const std::shared_ptr<NFBRowContext>&) {
        auto launcher = weakLauncher.lock();
        showStartingIn(*cell, launcher && uuid && launcher->isStarting(*uuid));
    };
    return row;
}

void OVMainConversationController::openLastBot(std::size_t index) {
    if (index >= bots.size()) {
        pf::fatal("OVMainConversationController::openLastBot: index " + std::to_string(index) +
                  " outside the " + std::to_string(bots.size()) + " bots");
    }
    openBot(bots[index]);
}

void OVMainConversationController::showStarting(const std::string& botUuid) {
    if (!isViewLoaded()) {
        return;
    }
    auto table = tableView();
    const bool starting = isStarting(botUuid);
    for (std::size_t section = 0; section < content.size(); ++section) {
        const auto& rows = content[section]->content;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (rows[row]->tag != botUuid) {
                continue;
            }
            const auto index = pf::IndexPath::forRow(static_cast<long>(row), static_cast<long>(section));
            if (auto cell = table->cellForRow(index)) {
                showStartingIn(*cell, starting);
            }
        }
    }
}

void OVMainConversationController::openBot(const BotPtr& bot) {
    // One opening of a bot at a time: a second one would start a second conversation and push
    // its screen over the first.
    if (bot->uuid && isStarting(*bot->uuid)) {
        return;
    }
    pf::trace("open bot: " + printed(bot->uuid));
    if (!bot->uuid) {
        // Without a uuid there is no bot to start a conversation on.
        nk::showError(*this, ov::localizedError(kCannotOpenMessage));
        return;
    }
    auto manager = OVManager::shared();
    manager->clearChatConversation(*bot->uuid);
    // A new conversation with a new id, starting from the saved initial context (none when the
    // saved text is no JSON object); earlier conversations on the bot stay stored.
    std::vector<OVContextObject> initialContext;
    if (auto context = ov::json(savedInitialContext())) {
        currentInitialContext = OVContextObject::fromJSON(*context);
        initialContext = *currentInitialContext;
    }
    OVChatConversation conversation(*bot->uuid, std::nullopt, initialContext);
    auto launcher = self();
    // The row shows that the bot is starting until the entry point calls back. The error may
    // show over another screen, or after another bot's: it names its bot.
    const std::string id = *bot->uuid;
    const std::string title =
        kNotOpenedTitleStart + pf::quotedExcerpt(bot->name.value_or(id)) + kNotOpenedTitleEnd;
    m_startingBots.insert(id);
    showStarting(id);
    manager->controller(conversation, nullptr, {},
                        [launcher, id, title](std::shared_ptr<OVChatMessageViewController> screen,
                                              std::optional<pf::Error> error) {
                            launcher->m_startingBots.erase(id);
                            launcher->showStarting(id);
                            if (screen) {
                                auto& toView = screenViewHolder()->view;
                                if (auto view = toView ? toView(screen) : nullptr) {
                                    if (auto navigation = launcher->navigationController()) {
                                        navigation->pushViewController(view, true);
                                    }
                                    return;
                                }
                                // A screen that cannot be shown is no screen for the user.
                                error.reset();
                            }
                            nk::showError(*launcher, title,
                                          error ? *error : ov::localizedError(kCannotOpenMessage));
                        });
}

void OVMainConversationController::setupBots() {
    bots = OVBotImportManager::shared()->availableBots();
}

void OVMainConversationController::refreshBot() {
    setupBots();
    updateUI();
}

void OVMainConversationController::downloadButtonPressed() {
    pf::ProgressOverlay::shared()->show();
    auto launcher = self();
    OVManager::shared()->getAllAvailableLastestBotsInfo(
        [launcher](std::optional<std::vector<pf::Object>> botsInfo, std::optional<pf::Error> error) {
            pf::ProgressOverlay::shared()->hide();
            if (error) {
                nk::showError(*launcher, *error);
                return;
            }
            std::weak_ptr<OVMainConversationController> weakLauncher = launcher;
            // The store, set once it is made. It may call the block after it has been left (a
            // download that ends later): only the store itself is closed, never another screen
            // shown by then.
            auto presentedStore = std::make_shared<std::weak_ptr<pf::UIViewController>>();
            auto dismissBlock = [weakLauncher, presentedStore] {
                auto strong = weakLauncher.lock();
                if (!strong) {
                    return;
                }
                strong->setupBots();
                strong->updateUI();
                // The store is presented by the launcher's outermost container, which closes it.
                auto store = presentedStore->lock();
                auto presenter = store ? store->presentingViewController() : nullptr;
                if (presenter && presenter->presentedViewController() == store) {
                    nk::dismissController(*presenter);
                }
            };
            auto store = OVBotsStoreViewController::controller(botsInfo.value_or(std::vector<pf::Object>{}),
                                                               std::move(dismissBlock));
            *presentedStore = store;
            nk::presentController(*launcher, store);
        });
}

void OVMainConversationController::showHideHistory() {
    showHistory = !showHistory;
    updateRightBarButtonItems();
    setupBots();
    updateUI();
}

void OVMainConversationController::updateRightBarButtonItems() {
    auto target =
        std::static_pointer_cast<pf::NSObject>(std::static_pointer_cast<pf::UIViewController>(self()));
    auto store = std::make_shared<pf::UIBarButtonItem>(
        pf::UIBarButtonSystemItem::add, target,
        PF_SELECTOR(OVMainConversationController, downloadButtonPressed));
    auto history = std::make_shared<pf::UIBarButtonItem>(
        ov::MerrowImage("historyIcon"), pf::UIBarButtonItemStyle::done, target,
        PF_SELECTOR(OVMainConversationController, showHideHistory));
    auto context = std::make_shared<pf::UIBarButtonItem>(
        std::optional<std::string>("{}"), pf::UIBarButtonItemStyle::done, target,
        PF_SELECTOR(OVMainConversationController, setupInitialContext));
    navigationItem()->rightBarButtonItems = {store, history, context};
}

void OVMainConversationController::addObservers() {
    std::weak_ptr<OVMainConversationController> weakLauncher = self();
    m_updateToken = pf::NotificationCenter::defaultCenter()->addObserver(
        std::weak_ptr<const void>(weakLauncher), kDidFindABotUpdateNotification,
        [weakLauncher](const pf::Notification& notification) {
            if (auto launcher = weakLauncher.lock()) {
                launcher->botUpdateReceivedNotification(notification);
            }
        });
    // A bot listed by its identity alone until its decode is delivered gets its comment and its
    // picture then; one whose decode refused it leaves the list.
    m_decodeToken = pf::NotificationCenter::defaultCenter()->addObserver(
        std::weak_ptr<const void>(weakLauncher), kDidDecodeABotNotification,
        [weakLauncher](const pf::Notification&) {
            if (auto launcher = weakLauncher.lock()) {
                launcher->refreshBot();
            }
        });
}

void OVMainConversationController::removeObservers() {
    m_updateToken.invalidate();
    m_decodeToken.invalidate();
}

void OVMainConversationController::botUpdateReceivedNotification(const pf::Notification& notification) {
    setupBots();
    updateUI();
    if (auto uuid = pf::asString(notification.object)) {
        showBotUpdateAlert(*uuid);
    }
}

void OVMainConversationController::showBotUpdateAlert(const std::string& botUuid) {
    auto navigation = navigationController();
    if (!navigation || navigation->topViewController() != self()) {
        return;
    }
    auto bot = OVBotImportManager::shared()->botForUuid(botUuid);
    if (!bot) {
        return;
    }
    // The build and the name go in as plain arguments, never read as a format.
    const std::string message = pf::FormatSubstitution::format(
        pf::FormatSubstitution::objectPlaceholders(ov::MerrowLocalizedString("alertNewBotAvailable.message")),
        {bot->build ? std::to_string(*bot->build) : std::string(), bot->name.value_or("")});
    auto alert = std::make_shared<pf::UIAlertController>(std::nullopt, message,
                                                         pf::UIAlertControllerStyle::actionSheet);
    std::weak_ptr<OVMainConversationController> weakLauncher = self();
    alert->addAction(std::make_shared<pf::UIAlertAction>(
        ov::MerrowLocalizedString("alertNewBotAvailable.openButtonTitle"), pf::UIAlertActionStyle::default_,
        [weakLauncher, bot](pf::UIAlertAction&) {
            if (auto launcher = weakLauncher.lock()) {
                launcher->openBot(bot);
            }
        }));
    alert->addAction(std::make_shared<pf::UIAlertAction>(
        ov::MerrowLocalizedString("alertNewBotAvailable.cancelButton"), pf::UIAlertActionStyle::cancel));
    nk::presentController(*this, alert);
}

void OVMainConversationController::restoreContext() {
    if (auto context = ov::json(savedInitialContext())) {
        currentInitialContext = OVContextObject::fromJSON(*context);
    }
}

void OVMainConversationController::setupInitialContext() {
    auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    // The editor opens on the text last refused, while there is one, else on the text in use.
    const auto draft = savedText(kInitialContextDraftKey);
    const std::string shown = draft ? *draft : savedInitialContext();
    std::weak_ptr<OVMainConversationController> weakLauncher = self();
    auto editor = std::static_pointer_cast<NFBNoteViewController>(NFBNoteViewController::controller(
        ov::MerrowLocalizedString("contextInitScreen.title"), shown, false,
        [weakLauncher](const std::string& text) {
            // Only a text that is taken replaces the one in use; a refused one is kept apart as
            // the draft the editor opens on next, so that nothing typed and nothing in use is
            // lost, across restarts too.
            const auto refused = refusal(text);
            auto defaults = pf::UserDefaults::standard();
            if (refused) {
                defaults->set(kInitialContextDraftKey, pf::Value(text));
            } else {
                defaults->set(kInitialContextKey, pf::Value(text));
                defaults->remove(kInitialContextDraftKey);
            }
            defaults->synchronize();
            auto launcher = weakLauncher.lock();
            if (!launcher) {
                return;
            }
            auto navigation = launcher->navigationController();
            if (refused) {
                if (navigation && navigation->topViewController()) {
                    nk::showAlert(*navigation->topViewController(), std::nullopt, *refused);
                }
                return;
            }
            launcher->currentInitialContext = OVContextObject::fromJSON(*ov::json(text));
            // The editor calls back while it is being popped: only a screen still above the
            // launcher is taken off, never the launcher itself.
            if (navigation && navigation->topViewController() != launcher) {
                navigation->popViewController(true);
            }
        }));
    // A draft, or a text in use that the editor would refuse (written by other means); the
    // empty text of a launcher that never took one is no context, not a refused one.
    if (draft || (!shown.empty() && refusal(shown))) {
        // The editor reports only a changed text, compared with the one it was given; given
        // none, it reports every leave, so that a refused text left as it stands is refused
        // again instead of passing for accepted.
        editor->initialText.reset();
        editor->loadViewIfNeeded();
        if (editor->textView) {
            editor->textView->setText(shown);
        }
    }
    navigation->pushViewController(editor, true);
}

std::optional<std::shared_ptr<pf::UISwipeActionsConfiguration>>
OVMainConversationController::leadingSwipeActionsConfigurationForRowAt(pf::UITableView&,
                                                                       const pf::IndexPath&) {
    return std::shared_ptr<pf::UISwipeActionsConfiguration>();
}

std::optional<std::shared_ptr<pf::UISwipeActionsConfiguration>>
OVMainConversationController::trailingSwipeActionsConfigurationForRowAt(pf::UITableView&,
                                                                        const pf::IndexPath&) {
    return std::make_shared<pf::UISwipeActionsConfiguration>();
}
