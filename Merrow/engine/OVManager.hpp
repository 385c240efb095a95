// The SDK entry point: the one object through which the host application uses the framework.
//
// It holds the process-wide settings the conversation core reads (the host's delegate, the
// log switch, the registered bots, the typing timings, the engine store), starts and stops
// the engine, makes sure a bot is available before a conversation is created or restarted,
// hands out conversation screens (through the registered screen factory) and acts on stored
// conversations. It is also the engine's data source and delegate and forwards the engine's
// requests and notices to the host's delegate; with no delegate, requests are answered at
// once with the default answer.
//
// One instance per service context (`shared()`); the host's delegate is held weakly. Main
// thread only: a call from another thread returns an error that names it where the call has a
// result, and ends the process with that message otherwise. Completions that may wait for the
// bot server run later on the main loop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Merrow/botmodel/OVContextObject.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/engine/OVBotFetchingStrategy.hpp"
#include "Merrow/engine/OVTimingConfiguration.hpp"
#include "Merrow/engine/OVWorkflowManagerDataSource.hpp"
#include "Merrow/engine/OVWorkflowManagerDelegate.hpp"
#include "Merrow/sdkapi/OVManagerDelegate.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/theme/OVAppearance.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/store/Store.hpp"
#include "platform/values/Data.hpp"

class OVChatMessageViewController;
class OVChatMessageViewControllerDelegate;

class OVManager : public OVWorkflowManagerDataSource,
                  public OVWorkflowManagerDelegate,
                  public std::enable_shared_from_this<OVManager> {
public:
    using BotPtr = std::shared_ptr<const OVWMBot>;
    using ErrorCompletion = std::function<void(std::optional<pf::Error>)>;
    using CreationCompletion = std::function<void(std::optional<std::string>, std::optional<pf::Error>)>;
    using ScreenCompletion =
        std::function<void(std::shared_ptr<OVChatMessageViewController>, std::optional<pf::Error>)>;
    using BotsInfoCompletion =
        std::function<void(std::optional<std::vector<pf::Object>>, std::optional<pf::Error>)>;

    static std::shared_ptr<OVManager> shared();

    OVManager();
    ~OVManager() override = default;
    OVManager(const OVManager&) = delete;
    OVManager& operator=(const OVManager&) = delete;

    // ---- settings ----
    std::shared_ptr<OVManagerDelegate> delegate() const { return m_delegate.lock(); }
    // True when the host gave a delegate that no longer exists: it is held weakly, and the
    // host dropped its last reference (a delegate passed as a temporary, say).
    bool delegateWasReleased() const {
        const std::weak_ptr<OVManagerDelegate> none;
        return m_delegate.expired() && (m_delegate.owner_before(none) || none.owner_before(m_delegate));
    }
    void setDelegate(std::weak_ptr<OVManagerDelegate> delegate) { m_delegate = std::move(delegate); }
    bool enableLogs() const;
    void setEnableLogs(bool enabled);
    std::int64_t apiVersion() const { return m_apiVersion; }
    void setApiVersion(std::int64_t version) { m_apiVersion = version; }
    const std::map<std::string, OVBotFetchingStrategy>& registeredBots() const { return m_registeredBots; }
    std::map<std::string, OVBotFetchingStrategy>& registeredBots() { return m_registeredBots; }
    OVTimingConfiguration& timingConfiguration() const { return *m_timingConfiguration; }

    // The engine store, opened if it is not yet; null, after one error line that says why, when
    // it cannot be opened (the home in use by another process, a home that cannot be written)
    // or the application has no home of its own (pf::Sandbox::homeError()): check for null. The
    // calls below open it themselves and, when it cannot be opened or there is no home, return
    // without acting: with an error that gives the reason initialize() gives where the call has
    // a result or a completion, else after one error line. Without a home nothing is kept
    // anywhere. Once the store can be opened they act again.
    static std::shared_ptr<pf::Store> defaultStore();
    // The stored conversation with that id (also when marked deleted), or null.
    std::shared_ptr<OVChatConversation> getChatConversation(const std::string& chatConversationId) const;

    // ---- bots ----
    // Registers `uuid` with its strategy (replacing an earlier one); a strategy with a file
    // imports the main-bundle file into the bot library first. Refused, with an error that
    // says why (and an earlier registration of `uuid` kept), before the main bundle is set,
    // when the application has no home (pf::Sandbox::homeError(), the reason initialize()
    // gives), while another process uses the home (the engine store, which the registration
    // opens as initialize() would, is held there: nothing is written into its bot library),
    // and for a file that is missing, does not decode (the decoder's message: what and
    // where), is not playable, holds another bot uuid, names an element it does not have, or
    // has the id of a bot of another uuid in the library (the id, both uuids and that file).
    // A file that is registered gets one warning (logged whatever the log switch says) for each
    // value it plays otherwise than written (OVWMBot::unsupportedValues()), and one when the
    // library does not play it (a higher build of the bot, or a different copy of its build,
    // stays the one played) or when it takes the place of a different copy of its build; when
    // that depends on a copy still waiting for its decode on the library's queue, the warning
    // is written once that decode is delivered (the registration decodes none of the library's
    // other builds on the calling thread). A copy
    // of its build that no longer reads as a bot (its middle included) is replaced with the file,
    // with a warning that says so; a file that cannot
    // be copied into the library is refused with the import's error (the folder, the reason and
    // what to do). Every registration names, in one warning each, the library's copies of the
    // bot's downloads ("<uuid>_<build>.json") that no longer read.
    pf::Result<void> registerBot(const std::string& uuid, const OVBotFetchingStrategy& fetchingStrategy);
    // Makes sure the bot is in the library as its strategy says; the completion gets no
    // error when it is. Without a home, an error with the reason initialize() gives.
    void checkBotExistence(const std::string& botUuid, ErrorCompletion completion);
    // The newest build of every bot in the library; without a home none, after one error line
    // with the reason initialize() gives (so getLastestBot() finds none either).
    virtual std::vector<BotPtr> availableLatestBots() const;
    virtual BotPtr getLastestBot(const std::string& uuid) const;
    virtual void getAllAvailableLastestBotsInfo(BotsInfoCompletion completion);

    // ---- start-up and screens ----
    // Stores the delegate (weakly: the host keeps it alive for as long as it should be called)
    // and the log switch, then starts.
    virtual pf::Result<void> initialize(std::weak_ptr<OVManagerDelegate> delegate, bool enableLogs);
    // Opens the store and starts the engine, then becomes its data source and delegate. When
    // the application has no home of its own (pf::Sandbox::homeError()), the framework's
    // resources are not found (ov::merrowResourcesError(): where it looked, and how to give
    // their folder) or the store cannot be opened (ov::openWorkflowManager() says why) the
    // error is logged and returned, and nothing starts.
    virtual pf::Result<void> start();
    virtual void stop();
    // Why conversations cannot be created or run now, as an error that names the call the
    // host is missing (the main bundle, initialize(), start() after stop()); none when they can.
    // After a failed start it is judged as things are now: the reason that still keeps the
    // framework from starting, or, once none does, that initialize() must be called again.
    std::optional<pf::Error> notReadyError() const;
    // The screen of `chatConversation`'s id: at once for a stored conversation; else the
    // conversation is created first (after its bot check). The theme (the given one, or the
    // default theme) is installed before the screen is made. Without a registered screen
    // factory the completion gets an error that names ov::installScreens() (the conversation
    // stays created). The completion gets an error at once, with no conversation created and no
    // theme installed, when the framework's resources or those of the default theme (when no
    // theme is given) are missing, and when the given theme lacks a part the screens draw with
    // or holds a number that is not finite (OVAppearance::incompleteThemeError()). Creating,
    // running and restarting a conversation fail with notReadyError() while there is one.
    void controller(const OVChatConversation& chatConversation, std::shared_ptr<OVAppearance> appearance,
                    std::weak_ptr<OVChatMessageViewControllerDelegate> delegate, ScreenCompletion completion);
    void createNewChatConversation(const std::string& botUuid, std::optional<std::string> chatConversationId,
                                   const std::vector<OVContextObject>& initialContext,
                                   CreationCompletion completion);

    // ---- conversation operations ----
    void runBotOnChatConversation(const std::string& chatConversationId, const std::string& botUuid,
                                  const std::vector<OVContextObject>& contextUpdate, bool replaceContext,
                                  ErrorCompletion completion);
    // Deletes the messages only once the conversation and its bot check out, then runs the
    // bot (the conversation's own when `botUuid` is none). `fetchRemotely` has no effect.
    void restartChatConversation(const std::string& chatConversationId,
                                 std::optional<std::string> botUuid = std::nullopt,
                                 bool fetchRemotely = false,
                                 const std::vector<OVContextObject>& contextUpdate = {},
                                 bool replaceContext = false, ErrorCompletion completion = {});
    void clearChatConversation(const std::string& chatConversationId);
    virtual void clearData();
    // The export document of the conversation, or none when it is not stored.
    std::optional<pf::Data> exportChatConversation(const std::string& chatConversationId) const;
    // Stores the conversation of an export document and returns its id; for absent data or a
    // document that cannot be stored, an error whose description says why, with nothing stored.
    pf::Result<std::string> importChatConversation(const std::optional<pf::Data>& data);
    // Runs the host task of the bot message again (or asks the host for its choice's options
    // again), as the error line logged when it failed says: the message is typing again; an
    // answer to the first request that still comes is dropped. Only the bot message that ends
    // its conversation, while its bot plays and its host work failed or still waits for the
    // host, is retried: for any other message, and for an id that names no stored message, one
    // error line (written whatever the log setting) says why, and nothing changes.
    void doRetryOnAChatMessageWithAsyncProcess(const std::string& chatMessageId);

    // ---- the engine's protocols, forwarded to the host's delegate ----
    void workflowManagerFetchExternalInputOptions(const std::string& contextKey, const std::string& botUuid,
                                                  OptionsCompletion completion) override;
    void workflowManagerRunAsyncTask(const std::string& asyncTaskId, AsyncTaskCompletion completion) override;
    void workflowManagerChatConversationDidReceiveMessage(const std::string& chatConversationId) override;
    void workflowManagerChatConversationContextDidChange(const std::string& chatConversationId,
                                                         const pf::Object& inserts, const pf::Object& updates,
                                                         const pf::Object& botContext) override;

private:
    // Why start() cannot succeed now (the home, the resources, the store); none when it can.
    static std::optional<pf::Error> startBlocker();
    void installTheme(const std::shared_ptr<OVAppearance>& appearance);
    void runBot(const std::string& chatConversationId, const std::string& botUuid,
                const std::vector<OVContextObject>& contextUpdate, bool replaceContext,
                bool clearMessagesFirst, ErrorCompletion completion);
    // Says, once for each reason, that a bot plays the library's build `played` because its
    // update from the bot server failed with `error`.
    void reportFallback(const std::string& botUuid, const std::string& fileName, const OVWMBot& played,
                        const pf::Error& error);

    enum class RunState { notInitialized, running, stopped, failedToStart };

    std::weak_ptr<OVManagerDelegate> m_delegate;
    RunState m_runState = RunState::notInitialized;
    std::int64_t m_apiVersion;
    std::map<std::string, OVBotFetchingStrategy> m_registeredBots;
    // The fallbacks to the library's build already reported, by bot uuid and reason.
    std::set<std::string> m_reportedFallbacks;
    std::shared_ptr<OVTimingConfiguration> m_timingConfiguration;
};
