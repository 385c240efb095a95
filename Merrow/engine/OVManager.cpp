#include "Merrow/engine/OVManager.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "Merrow/botlib/OVAPIManager.hpp"
#include "Merrow/botlib/OVAnalyticsManager.hpp"
#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botlib/OVRegisteredBots.hpp"
#include "Merrow/botmodel/BotConstants.hpp"
#include "Merrow/botmodel/ChatMessageStatusConstants.hpp"
#include "Merrow/botmodel/MerrowBundle.hpp"
#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/engine/OVMessageManager.hpp"
#include "Merrow/engine/OVWorkflowManager.hpp"
#include "Merrow/sdkapi/OVConversationScreenFactory.hpp"
#include "Merrow/storemodel/OVJSONSerializer.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/DebugAssert.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/store/StoreError.hpp"

namespace {

// A host's text in a message: a uuid pasted by a person can be of any length and on many lines.
std::string quoted(const std::string& text) {
    return pf::quotedExcerpt(text);
}

// An error text on one line: a host shows it in an alert or writes it to a log line. Its line
// breaks become spaces; every other character that could end, reorder or colour the line (a
// control character, a bidi control, a line separator) is escaped as in a name (pf::printable).
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return pf::printable(text);
}

// The entry point, the engine and the store they use live on the main thread (the one that runs
// pf::MainLoop). A call from another thread would race them; it is told apart here, where the
// host's own call can still be named, rather than deep in the store.
std::optional<pf::Error> offMainThreadError(std::string_view call) {
    if (pf::MainLoop::shared().isMainThread()) {
        return std::nullopt;
    }
    return ov::localizedError("OVManager::" + std::string(call) +
                              "() was called off the main thread: the framework is used from the main thread "
                              "only, the one that runs pf::MainLoop (hand the call to it with pf::post()).");
}

// For the calls that have no result to carry the error: the call ends the process.
void requireMainThread(std::string_view call) {
    if (auto error = offMainThreadError(call)) {
        pf::fatal(error->localizedDescription);
    }
}

// The error of a call that needs the application's home when the sandbox has none: what
// `refused` could not do, and initialize()'s reason.
std::optional<pf::Error> noHomeError(const std::string& refused) {
    if (const auto& homeError = pf::Sandbox::current()->homeError()) {
        return ov::localizedError(refused + ". " + oneLine(homeError->localizedDescription));
    }
    return std::nullopt;
}

// The engine store, opened if it is not yet. When it cannot be opened (the home in use by
// another process, a home that cannot be written) the error says what `refused` could not do
// and why, on one line; the next call tries again.
pf::Result<std::shared_ptr<pf::Store>> openStore(const std::string& refused) {
    // Without a home of its own the application has nowhere to keep its store: the call is
    // refused for the reason initialize() gives.
    if (auto noHome = noHomeError(refused)) {
        return *noHome;
    }
    auto opened = ov::openWorkflowManager();
    if (!opened) {
        return ov::localizedError(
            refused + ": the store cannot be opened: " + oneLine(opened.error().localizedDescription));
    }
    return opened.value();
}

// The error of a call that would write into the application's home while another process uses
// it (the engine store's lock is held elsewhere): what `refused` could not do, and why. None when
// the store opens, and when it cannot be opened for another reason, which the call meets itself.
std::optional<pf::Error> homeInUseError(const std::string& refused) {
    auto opened = ov::openWorkflowManager();
    if (opened || opened.error().domain != pf::kStoreErrorDomain ||
        opened.error().code != static_cast<int>(pf::StoreErrorCode::InUse) ||
        opened.error().localizedDescription.find(" in use by another process") == std::string::npos) {
        return std::nullopt;
    }
    return ov::localizedError(
        refused + ": the store cannot be opened: " + oneLine(opened.error().localizedDescription));
}

// The error of a call that would start the framework inside a write transaction of the engine
// store (the host's own write, under way): the start writes the store and sets the check of its
// commits, neither of which can be done inside a write.
std::optional<pf::Error> insideWriteError(std::string_view call) {
    if (pf::Sandbox::current()->homeError()) {
        return std::nullopt;
    }
    auto opened = ov::openWorkflowManager();
    if (!opened || !opened.value()->isInWriteTransaction()) {
        return std::nullopt;
    }
    return ov::localizedError(
        "OVManager::" + std::string(call) +
        "() was called inside a write transaction of the engine store (a write of "
        "OVManager::defaultStore() under way): the start writes the store itself. Call it "
        "once that write has ended; the framework is left as it was.");
}

// The same for calls that have no result to carry the error: it is written as one error line,
// and the call does nothing.
std::shared_ptr<pf::Store> storeOrSay(const std::string& refused) {
    auto opened = openStore(refused);
    if (!opened) {
        pf::trace(opened.error().localizedDescription, pf::LogLevel::Error);
        return nullptr;
    }
    return opened.value();
}

// Why the main bundle gives no file named `fileName`: where it was looked for, and that the name
// is that of a file in the main bundle's folder, without a folder of its own.
std::string missingBundledFileMessage(const std::string& fileName) {
    const std::string named = "No bot found for the given file name: " + pf::printable(fileName) + ". ";
    const std::optional<std::filesystem::path>& folder = pf::Bundle::main()->directory();
    std::string where = "of the main bundle";
    if (folder) {
        std::error_code error;
        const std::filesystem::path shown = std::filesystem::absolute(*folder, error);
        where = "in the main bundle's folder " + pf::printable((error ? *folder : shown).string());
    }
    if (!pf::FileManager::isPlainFileName(fileName)) {
        const std::string plain = std::filesystem::path(fileName).filename().string();
        return named + "The name is that of a file " + where + ", without a folder" +
               (folder ? ": the file is looked for in that folder and in the folders below it" : "") +
               (pf::FileManager::isPlainFileName(plain) ? ", so register it as " + pf::printable(plain)
                                                        : "") +
               ".";
    }
    if (folder) {
        return named + "No file of that name is " + where +
               " or in the folders below it: the name is that of a file in that folder, extension included.";
    }
    return named +
           "The main bundle is kept in memory, without a folder, and holds no file of that name: add the "
           "file to it with addResourceFile(), or make it with pf::Bundle::fromDirectory() on the folder "
           "that holds the file.";
}

// Why the bundled file `fileName` cannot be played: the reader's error, on one line.
std::string invalidBotFileMessage(const std::string& fileName, const pf::Error& error) {
    return pf::printable(fileName) + " is not a valid bot file: " + oneLine(error.localizedDescription);
}

void call(const OVManager::ErrorCompletion& completion, std::optional<pf::Error> error) {
    if (completion) {
        completion(std::move(error));
    }
}

}  // namespace

std::shared_ptr<OVManager> OVManager::shared() {
    return pf::ServiceContext::current().get<OVManager>();
}

OVManager::OVManager()
    : m_apiVersion(BotConstants::apiVersion),
      m_timingConfiguration(std::make_shared<OVTimingConfiguration>()) {
    // The bot server client asks whether a uuid is registered through this query.
    OVRegisteredBots::setQuery(
        [](const std::string& uuid) { return OVManager::shared()->registeredBots().count(uuid) != 0; });
}

bool OVManager::enableLogs() const {
    return ov::logsEnabled();
}

void OVManager::setEnableLogs(bool enabled) {
    ov::setLogsEnabled(enabled);
}

std::shared_ptr<pf::Store> OVManager::defaultStore() {
    return storeOrSay("OVManager::defaultStore() has no store to give");
}

std::shared_ptr<OVChatConversation> OVManager::getChatConversation(
    const std::string& chatConversationId) const {
    requireMainThread("getChatConversation");
    auto store =
        storeOrSay("The conversation " + pf::quotedExcerpt(chatConversationId) + " cannot be looked up");
    return store ? store->object<OVChatConversation>(chatConversationId) : nullptr;
}

// ---- bots ----

pf::Result<void> OVManager::registerBot(const std::string& uuid,
                                        const OVBotFetchingStrategy& fetchingStrategy) {
    if (auto offMain = offMainThreadError("registerBot")) {
        return *offMain;
    }
    // A refusal is also a debug assertion: a host that ignores the result still sees it.
    auto refuse = [](const std::string& message) -> pf::Result<void> {
        pf::debugAssertionFailure(message);
        return ov::localizedError(message);
    };
    if (!pf::Bundle::hasMain()) {
        return refuse(
            "The bot " + quoted(uuid) +
            " cannot be registered before the main bundle is set: call pf::Bundle::setMain() first.");
    }
    // The bot library is kept in the application's home: without one there is nowhere to keep it.
    if (auto noHome = noHomeError("The bot " + quoted(uuid) + " cannot be registered")) {
        return refuse(noHome->localizedDescription);
    }
    // Nor while another program uses the home: its bot library is that program's until it ends.
    // The store's lock says so; opening the store takes it for this process, as initialize()
    // would, so that nothing is written into a library another program plays from.
    // That is no fault of the host's configuration: the host gets the error, and the log says it
    // as initialize() says its own, as an error line.
    if (auto inUse = homeInUseError("The bot " + quoted(uuid) + " cannot be registered")) {
        pf::trace(inUse->localizedDescription, pf::LogLevel::Error);
        return *inUse;
    }
    if (fetchingStrategy.kind() != OVBotFetchingStrategy::Kind::online) {
        const std::string& fileName = fetchingStrategy.fileName();
        auto path = pf::Bundle::main()->url(fileName, "");
        if (!path) {
            return refuse(missingBundledFileMessage(fileName));
        }
        auto bot = OVBotImportManager::shared()->readBotFile(*path);
        if (!bot.ok()) {
            return refuse(invalidBotFileMessage(fileName, bot.error()));
        }
        const std::string shownName = pf::printable(fileName);
        if (auto refusal = OVBotImportManager::refusalOf(*bot.value(), uuid, shownName, "registered")) {
            return refuse(*refusal);
        }
        const OVWMBot& bundled = *bot.value();
        for (const std::string& warning : OVBotImportManager::warningsOf(bundled, shownName)) {
            ov::logUngated(pf::LogLevel::Warning, warning);
        }
        // An onlineWithDefault bot's file stands in for its downloads, which are newer as a rule.
        const auto role = fetchingStrategy.kind() == OVBotFetchingStrategy::Kind::onlineWithDefault
                              ? OVBotImportManager::FileRole::fallback
                              : OVBotImportManager::FileRole::played;
        if (auto copied = OVBotImportManager::shared()->copyBotFileToWorkflowManagerBotsDirectory(
                *path, bot.value(), role);
            !copied.ok()) {
            // The bot is not in the library: a conversation of it would wait for ever.
            pf::debugAssertionFailure(copied.error().localizedDescription);
            return copied.error();
        }
    }
    // A copy of the bot that no longer reads (a download cannot be mended here) is named.
    for (const auto& damaged : OVBotImportManager::shared()->damagedCopiesOf(uuid)) {
        ov::logUngated(pf::LogLevel::Warning, OVBotImportManager::damagedCopyMessage(damaged));
    }
    m_registeredBots.insert_or_assign(uuid, fetchingStrategy);
    return pf::Result<void>::success();
}

void OVManager::checkBotExistence(const std::string& botUuid, ErrorCompletion completion) {
    requireMainThread("checkBotExistence");
    // Without a home no bot can be registered at all: that reason comes first.
    if (auto noHome = noHomeError("The bot " + quoted(botUuid) + " cannot be made available")) {
        call(completion, std::move(noHome));
        return;
    }
    auto it = m_registeredBots.find(botUuid);
    if (it == m_registeredBots.end()) {
        call(completion, OVRegisteredBots::notRegisteredError(botUuid));
        return;
    }
    const OVBotFetchingStrategy strategy = it->second;
    switch (strategy.kind()) {
        case OVBotFetchingStrategy::Kind::online:
            OVAPIManager::shared()->downloadOrUpdateBot(
                botUuid, strategy.majorVersion(), [completion, botUuid](std::optional<pf::Error> error) {
                    // An update that found nothing to download leaves the library as it was,
                    // which may hold no build of the bot at all.
                    if (!error && !OVBotImportManager::shared()->botForUuid(botUuid)) {
                        error = OVAPIManager::shared()->noBuildError(botUuid);
                    }
                    call(completion, std::move(error));
                });
            return;
        case OVBotFetchingStrategy::Kind::offline: {
            if (OVBotImportManager::shared()->botForUuid(botUuid)) {
                call(completion, std::nullopt);
                return;
            }
            auto path = pf::Bundle::main()->url(strategy.fileName(), "");
            if (!path) {
                call(completion, ov::localizedError(missingBundledFileMessage(strategy.fileName())));
            } else if (auto bot = OVBotImportManager::shared()->readBotFile(*path); !bot.ok()) {
                call(completion, ov::localizedError(invalidBotFileMessage(strategy.fileName(), bot.error())));
            } else {
                call(completion, std::nullopt);
            }
            return;
        }
        case OVBotFetchingStrategy::Kind::onlineWithDefault:
            OVAPIManager::shared()->downloadOrUpdateBot(
                botUuid, strategy.majorVersion(),
                [self = weak_from_this(), completion, botUuid,
                 fileName = strategy.fileName()](std::optional<pf::Error> error) {
                    // Whether the update succeeded or not, the bot is there only when the library
                    // holds a build of it (a download, or the file imported at registration).
                    if (auto held = OVBotImportManager::shared()->botForUuid(botUuid)) {
                        if (auto manager = self.lock(); manager && error) {
                            manager->reportFallback(botUuid, fileName, *held, *error);
                        }
                        call(completion, std::nullopt);
                    } else {
                        call(completion, ov::localizedError("No bot found for the given file name."));
                    }
                });
            return;
    }
}

void OVManager::reportFallback(const std::string& botUuid, const std::string& fileName, const OVWMBot& played,
                               const pf::Error& error) {
    // Once for each reason: a check runs before every conversation of the bot.
    const std::string reason = pf::asSentence(oneLine(error.localizedDescription));
    if (!m_reportedFallbacks.insert(botUuid + "\n" + reason).second) {
        return;
    }
    const std::string shownName = pf::printable(fileName);
    ov::logUngated(
        pf::LogLevel::Warning,
        "The bot " + quoted(botUuid) + " plays build " + std::to_string(played.build.value_or(0)) +
            " of the bot library (the application's file " + shownName +
            " or an earlier download): its update from the bot server is not used. " + reason +
            " Once the bot server offers a build that can be used, the bot's next check downloads it; "
            "until then the bot plays the library's newest build, which a new build of " +
            shownName + " (a higher \"build\") replaces at its registration.");
}

std::vector<OVManager::BotPtr> OVManager::availableLatestBots() const {
    requireMainThread("availableLatestBots");
    if (auto noHome = noHomeError("The bot library cannot be listed")) {
        pf::trace(noHome->localizedDescription, pf::LogLevel::Error);
        return {};
    }
    return OVBotImportManager::shared()->availableLatestBots();
}

OVManager::BotPtr OVManager::getLastestBot(const std::string& uuid) const {
    requireMainThread("getLastestBot");
    for (const auto& bot : availableLatestBots()) {
        if (bot->uuid == uuid) {
            return bot;
        }
    }
    return nullptr;
}

void OVManager::getAllAvailableLastestBotsInfo(BotsInfoCompletion completion) {
    requireMainThread("getAllAvailableLastestBotsInfo");
    OVAPIManager::shared()->getAllAvailableLastestBotsInfo(std::move(completion));
}

// ---- start-up and screens ----

pf::Result<void> OVManager::initialize(std::weak_ptr<OVManagerDelegate> delegate, bool enableLogs) {
    if (auto offMain = offMainThreadError("initialize")) {
        return *offMain;
    }
    if (auto inside = insideWriteError("initialize")) {
        pf::trace(inside->localizedDescription, pf::LogLevel::Error);
        return *inside;
    }
    m_delegate = std::move(delegate);
    setEnableLogs(enableLogs);
    return start();
}

pf::Result<void> OVManager::start() {
    if (auto offMain = offMainThreadError("start")) {
        return *offMain;
    }
    if (auto inside = insideWriteError("start")) {
        pf::trace(inside->localizedDescription, pf::LogLevel::Error);
        return *inside;
    }
    // A start that fails is logged, and the engine does not start.
    if (auto blocked = startBlocker()) {
        m_runState = RunState::failedToStart;
        pf::trace(blocked->localizedDescription, pf::LogLevel::Error);
        return *blocked;
    }
    auto engine = OVWorkflowManager::shared();
    // The entry point answers the start-up processing's requests; the engine reads the bot
    // library before that processing.
    OVAnalyticsManager::shared()->reportStartupState();
    engine->setDataSource(weak_from_this());
    engine->setDelegate(weak_from_this());
    engine->start();
    m_runState = RunState::running;
    return pf::Result<void>::success();
}

std::optional<pf::Error> OVManager::startBlocker() {
    // The application's data (its store and bot library) is kept in its own home; one that
    // cannot be named (no main bundle identifier) would mix it with other applications'.
    if (const auto& homeError = pf::Sandbox::current()->homeError()) {
        return *homeError;
    }
    // Without its resources the framework has no texts, images or animations: a host that did
    // not say where they are learns it here rather than at its first conversation screen.
    if (auto missing = ov::merrowResourcesError()) {
        return missing;
    }
    // The store is opened first: one that cannot be opened (in use by another process,
    // read-only, damaged) is reported, and the engine does not start, rather than the program
    // stopping at the engine's first use of it.
    if (auto opened = openStore("The conversations cannot run"); !opened) {
        return opened.error();
    }
    return std::nullopt;
}

void OVManager::stop() {
    requireMainThread("stop");
    auto engine = OVWorkflowManager::shared();
    engine->stop();
    engine->setDataSource({});
    engine->setDelegate({});
    if (m_runState == RunState::running) {
        m_runState = RunState::stopped;
    }
}

std::optional<pf::Error> OVManager::notReadyError() const {
    if (!pf::Bundle::hasMain()) {
        return ov::localizedError(
            "The main bundle is not set: call pf::Bundle::setMain() before using conversations.");
    }
    switch (m_runState) {
        case RunState::notInitialized:
            return ov::localizedError(
                "The framework is not initialized: call OVManager::shared()->initialize() first.");
        case RunState::stopped:
            return ov::localizedError("The framework is stopped: call OVManager::shared()->start() first.");
        case RunState::failedToStart:
            // Judged as things are now: what kept the start from succeeding may have passed
            // (the other process ended, the home was made writable), and then only a new start
            // is missing.
            if (auto blocked = startBlocker()) {
                return blocked;
            }
            return ov::localizedError(
                "The framework is not started: OVManager::initialize() failed and nothing started it since. "
                "Call OVManager::shared()->initialize() again.");
        case RunState::running:
            break;
    }
    return std::nullopt;
}

void OVManager::installTheme(const std::shared_ptr<OVAppearance>& appearance) {
    auto installed = appearance ? appearance
                                : OVAppearance::defaultAppearance(OVAppearance::defaultMainColor(),
                                                                  OVAppearance::defaultSecondaryColor());
    OVAppearanceManager::shared()->appearance = installed;
    NKUIDefaultAppearanceManager::shared()->setupAppearance(installed->mainTintColor, false);
}

void OVManager::controller(const OVChatConversation& chatConversation,
                           std::shared_ptr<OVAppearance> appearance,
                           std::weak_ptr<OVChatMessageViewControllerDelegate> delegate,
                           ScreenCompletion completion) {
    requireMainThread("controller");
    const std::string id = chatConversation.id();
    // The screen and the default theme are made of the framework's resources; without them
    // the host is told, and no theme is installed. A theme the host gives that lacks a part
    // the screens draw with, or holds a number they cannot animate or lay out with, is refused
    // here, rather than when a bubble or an input first needs it. Both are judged before a
    // conversation is created, so that a refusal leaves no bot playing without a screen.
    auto missing = ov::merrowResourcesError();
    if (!missing) {
        missing =
            appearance ? appearance->incompleteThemeError() : OVAppearance::defaultAppearanceResourcesError();
    }
    if (missing) {
        if (completion) {
            completion(nullptr, std::move(missing));
        }
        return;
    }
    auto makeScreen = [this, appearance, delegate, completion](const std::string& conversationId) {
        installTheme(appearance);
        auto screen = OVConversationScreenFactory::make(conversationId, delegate);
        if (!completion) {
            return;
        }
        if (!screen) {
            completion(nullptr,
                       ov::localizedError("No conversation screen is available: call ov::installScreens() "
                                          "at start-up."));
            return;
        }
        completion(screen, std::nullopt);
    };
    auto store = openStore("The conversation screen cannot be made");
    if (!store) {
        if (completion) {
            completion(nullptr, store.error());
        }
        return;
    }
    if (store.value()->object<OVChatConversation>(id)) {
        makeScreen(id);
        return;
    }
    createNewChatConversation(
        chatConversation.botUuid(), id, chatConversation.botContextObjects(),
        [makeScreen, completion](std::optional<std::string> createdId, std::optional<pf::Error> error) {
            if (error || !createdId) {
                if (completion) {
                    completion(nullptr,
                               error ? error : ov::localizedError("The conversation was not created."));
                }
                return;
            }
            makeScreen(*createdId);
        });
}

void OVManager::createNewChatConversation(const std::string& botUuid,
                                          std::optional<std::string> chatConversationId,
                                          const std::vector<OVContextObject>& initialContext,
                                          CreationCompletion completion) {
    requireMainThread("createNewChatConversation");
    if (auto notReady = notReadyError()) {
        if (completion) {
            completion(std::nullopt, std::move(notReady));
        }
        return;
    }
    checkBotExistence(botUuid, [botUuid, chatConversationId, initialContext,
                                completion](std::optional<pf::Error> error) {
        if (error) {
            if (completion) {
                completion(std::nullopt, std::move(error));
            }
            return;
        }
        auto opened = openStore("The conversation cannot be created");
        if (!opened) {
            if (completion) {
                completion(std::nullopt, opened.error());
            }
            return;
        }
        auto conversation = std::make_shared<OVChatConversation>(botUuid, chatConversationId, initialContext);
        auto store = opened.value();
        auto written = store->write([&] { store->add(conversation, true); });
        if (written.ok()) {
            // The new record replaces a stored one of the same id, with its waiting work.
            OVWorkflowManager::shared()->beginConversationGeneration(conversation->id());
        }
        if (!completion) {
            return;
        }
        if (!written.ok()) {
            completion(std::nullopt, written.error());
            return;
        }
        completion(conversation->id(), std::nullopt);
    });
}

// ---- conversation operations ----

void OVManager::runBotOnChatConversation(const std::string& chatConversationId, const std::string& botUuid,
                                         const std::vector<OVContextObject>& contextUpdate,
                                         bool replaceContext, ErrorCompletion completion) {
    requireMainThread("runBotOnChatConversation");
    runBot(chatConversationId, botUuid, contextUpdate, replaceContext, false, std::move(completion));
}

void OVManager::restartChatConversation(const std::string& chatConversationId,
                                        std::optional<std::string> botUuid, bool /*fetchRemotely*/,
                                        const std::vector<OVContextObject>& contextUpdate,
                                        bool replaceContext, ErrorCompletion completion) {
    requireMainThread("restartChatConversation");
    // Not ready (a store that cannot be opened included) is said as such, not as a missing
    // conversation.
    if (auto notReady = notReadyError()) {
        call(completion, std::move(notReady));
        return;
    }
    auto conversation = getChatConversation(chatConversationId);
    if (!conversation) {
        call(completion,
             ov::localizedError("There are no chat conversation for the provided chat conversation id: " +
                                pf::printable(chatConversationId) + "."));
        return;
    }
    runBot(chatConversationId, botUuid.value_or(conversation->botUuid()), contextUpdate, replaceContext, true,
           std::move(completion));
}

void OVManager::runBot(const std::string& chatConversationId, const std::string& botUuid,
                       const std::vector<OVContextObject>& contextUpdate, bool replaceContext,
                       bool clearMessagesFirst, ErrorCompletion completion) {
    if (auto notReady = notReadyError()) {
        call(completion, std::move(notReady));
        return;
    }
    if (!getChatConversation(chatConversationId)) {
        call(completion,
             ov::localizedError("There are no chat conversation for the provided chat conversation id: " +
                                pf::printable(chatConversationId) + "."));
        return;
    }
    const std::uint64_t generation =
        OVWorkflowManager::shared()->conversationRecordGeneration(chatConversationId);
    checkBotExistence(botUuid, [chatConversationId, botUuid, contextUpdate, replaceContext,
                                clearMessagesFirst, completion, generation](std::optional<pf::Error> error) {
        if (error) {
            call(completion, std::move(error));
            return;
        }
        auto opened = openStore("The conversation " + pf::quotedExcerpt(chatConversationId) + " cannot run");
        if (!opened) {
            call(completion, opened.error());
            return;
        }
        auto engine = OVWorkflowManager::shared();
        auto store = opened.value();
        auto conversation = store->object<OVChatConversation>(chatConversationId);
        // A conversation cleared or re-created during the bot check is not the one the run was
        // asked for.
        if (!conversation || conversation->isInvalidated() ||
            engine->conversationRecordGeneration(chatConversationId) != generation) {
            call(completion,
                 ov::localizedError("The chat conversation object with id: " +
                                    pf::printable(chatConversationId) + " has been invalidated."));
            return;
        }
        // The bot now run replaces the flow under way: its waiting work is dropped.
        engine->beginFlowGeneration(chatConversationId);
        if (clearMessagesFirst) {
            if (auto cleared = conversation->deleteChatConversationContent(); !cleared.ok()) {
                call(completion, cleared.error());
                return;
            }
        }
        auto written = store->write([&] {
            conversation->configureToRunBot(botUuid, contextUpdate, replaceContext);
            if (auto last = conversation->messages().last()) {
                last->removeInputPointers();
                last->removeAsyncTaskId();
            }
        });
        call(completion, written.ok() ? std::nullopt : std::optional<pf::Error>(written.error()));
    });
}

void OVManager::clearChatConversation(const std::string& chatConversationId) {
    requireMainThread("clearChatConversation");
    auto store =
        storeOrSay("The conversation " + pf::quotedExcerpt(chatConversationId) + " cannot be cleared");
    if (!store) {
        return;
    }
    auto conversation = store->object<OVChatConversation>(chatConversationId);
    if (!conversation) {
        return;
    }
    auto copy = pf::Record::initCopy<OVChatConversation>(*conversation);
    auto deleted = store->write([&] { store->delete_(conversation); });
    if (!deleted.ok()) {
        ov::logError("The conversation could not be deleted.", deleted.error());
        return;
    }
    // With the conversation gone, none of its waiting work (a bot message in its pause, a
    // typing phase, a hand-over) may act on a conversation created later under its id.
    OVWorkflowManager::shared()->beginConversationGeneration(chatConversationId);
    if (auto cleared = copy->deleteChatConversationContent(); !cleared.ok()) {
        ov::logError("The conversation's messages could not be deleted.", cleared.error());
    }
}

void OVManager::clearData() {
    requireMainThread("clearData");
    auto store = storeOrSay("The store cannot be emptied");
    if (!store) {
        return;
    }
    stop();
    if (auto cleared = store->write([&] { store->deleteAll(); }); !cleared.ok()) {
        ov::logError("The store could not be emptied.", cleared.error());
    } else {
        OVWorkflowManager::shared()->beginConversationGeneration();
    }
    // A store that cannot be reopened is reported by start() and by every later operation.
    (void)start();
}

std::optional<pf::Data> OVManager::exportChatConversation(const std::string& chatConversationId) const {
    requireMainThread("exportChatConversation");
    if (!storeOrSay("The conversation " + pf::quotedExcerpt(chatConversationId) + " cannot be exported")) {
        return std::nullopt;
    }
    return OVJSONSerializer::exportChatConversation(chatConversationId);
}

pf::Result<std::string> OVManager::importChatConversation(const std::optional<pf::Data>& data) {
    if (auto offMain = offMainThreadError("importChatConversation")) {
        return *offMain;
    }
    if (auto store = openStore("The conversation cannot be imported"); !store) {
        // Logged as the import's other refusals are.
        ov::logWarning(store.error().localizedDescription);
        return store.error();
    }
    return OVJSONSerializer::importChatConversation(data);
}

void OVManager::doRetryOnAChatMessageWithAsyncProcess(const std::string& chatMessageId) {
    requireMainThread("doRetryOnAChatMessageWithAsyncProcess");
    // The id is given whole: a host finds the message by it.
    const std::string shownId = pf::quotedPrintable(chatMessageId);
    auto store = storeOrSay("The message " + shownId + " cannot be retried");
    if (!store) {
        return;
    }
    auto refused = [&](const std::string& why) {
        ov::logUngated(
            pf::LogLevel::Error,
            "The message " + shownId + " cannot be retried: " + why +
                ". Nothing was changed: a retry runs the host task again, or asks the host for the "
                "options again, of the bot message that ends its conversation when that work "
                "failed (status \"error\") or still waits for the host.");
    };
    auto message = store->object<OVChatMessage>(chatMessageId);
    if (!message) {
        refused("no message of that id is stored (a cleared conversation's messages are deleted with it)");
        return;
    }
    // Any other message would be left typing for good, its task never run.
    std::string chatConversationId;
    if (auto refusal = OVMessageManager::retryRefusal(*store, *message, chatConversationId)) {
        refused(*refusal);
        return;
    }
    auto engine = OVWorkflowManager::shared();
    // Asked for again before the engine took it up: the retry asked for first asks the host.
    if (engine->isRetryAwaited(chatMessageId)) {
        return;
    }
    // A message still waiting for the host is asked for again; the first answer, should it
    // come after all, is dropped.
    engine->awaitRetriedTypingPhase(chatMessageId, chatConversationId);
    if (auto written = store->write(
            [&] { message->setStatus(std::string(ov::rawValue(ChatMessageStatusConstants::typing))); });
        !written.ok()) {
        // Nothing is typing again: no retry is awaited.
        engine->abandonTypingPhase(chatMessageId);
        ov::logError("The message could not be retried.", written.error());
    }
}

// ---- forwarding ----

void OVManager::workflowManagerFetchExternalInputOptions(const std::string& contextKey,
                                                         const std::string& botUuid,
                                                         OptionsCompletion completion) {
    if (auto host = delegate()) {
        host->managerFetchExternalInputOptions(contextKey, botUuid, std::move(completion));
        return;
    }
    completion(OVWorkflowManagerDataSourceResponse::default_());
}

void OVManager::workflowManagerRunAsyncTask(const std::string& asyncTaskId, AsyncTaskCompletion completion) {
    if (auto host = delegate()) {
        host->managerRunAsyncTask(asyncTaskId, std::move(completion));
        return;
    }
    // Nobody can run the task: the message goes on with the default answer instead of typing
    // for ever.
    completion(OVWorkflowManagerAsyncTaskResponse::default_());
}

void OVManager::workflowManagerChatConversationDidReceiveMessage(const std::string& chatConversationId) {
    if (auto host = delegate()) {
        host->managerChatConversationDidReceiveMessage(chatConversationId);
    }
}

void OVManager::workflowManagerChatConversationContextDidChange(const std::string& chatConversationId,
                                                                const pf::Object& inserts,
                                                                const pf::Object& updates,
                                                                const pf::Object& botContext) {
    if (auto host = delegate()) {
        host->managerChatConversationContextDidChange(chatConversationId, OVContextObject::fromJSON(inserts),
                                                      OVContextObject::fromJSON(updates),
                                                      OVContextObject::fromJSON(botContext));
    }
}
