// The workflow engine: plays bots on the conversations kept in the store.
//
// Nobody calls it to move a conversation on: it observes every stored conversation that is
// not marked deleted and reacts to each committed change on a later main-loop turn. A
// conversation whose bot is to be started gets its bot's first node played; for a running
// one the last message goes to the message state machine (OVMessageManager): a bot message
// through its typing and sent phases, a user's answer through the answer processing. Those
// move on to the next node or hand the conversation over to a next bot (goToNextNode), and
// every write they make is observed again in turn.
//
// One instance per service context (`shared()`). It keeps no store record between
// operations; its data source and delegate are held weakly. Main thread only; each write is a
// transaction of its own, and processing never runs inside the store's delivery.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/engine/OVWorkflowManagerDataSource.hpp"
#include "Merrow/engine/OVWorkflowManagerDelegate.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/store/NotificationToken.hpp"
#include "platform/store/Results.hpp"
#include "platform/store/Store.hpp"

class OVWorkflowManager : public std::enable_shared_from_this<OVWorkflowManager> {
public:
    using BotPtr = std::shared_ptr<const OVWMBot>;

    static std::shared_ptr<OVWorkflowManager> shared();

    OVWorkflowManager() = default;
    virtual ~OVWorkflowManager() = default;
    OVWorkflowManager(const OVWorkflowManager&) = delete;
    OVWorkflowManager& operator=(const OVWorkflowManager&) = delete;

    std::shared_ptr<OVWorkflowManagerDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<OVWorkflowManagerDataSource> dataSource) {
        m_dataSource = std::move(dataSource);
    }
    std::shared_ptr<OVWorkflowManagerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<OVWorkflowManagerDelegate> delegate) { m_delegate = std::move(delegate); }

    // Sets up the console logger, logs the banner, reloads the bot library, records the
    // running flags, repairs the conversations left half-processed (a conversation interrupted
    // anywhere goes on, and a question whose options come from the host and that got none asks
    // the host again), starts observing the store and processes every stored conversation
    // once. The work that an earlier start left waiting (bot messages in their pause, typing
    // phases, hand-overs, conversations to take up again) is dropped first: the repair and the
    // processing take every conversation up from what the store holds, so that a restart in
    // the same process writes each bot message once, as a new process would.
    virtual void start();
    // Ends the observation; work already scheduled still runs.
    virtual void stop();

    virtual void initializeAllChatConversationsBotRunningStatus();
    virtual void addStoreObserver();
    virtual void removeStoreObserver();
    // One processing step for the conversations of `ids` (in the store's order, each once).
    virtual void chatConversationsModificationReceived(const std::vector<std::string>& ids);
    virtual void processChatConversationCreation(const std::string& chatConversationId);
    virtual void processChatConversationUpdate(const std::string& chatConversationId);
    virtual void startBot(const std::string& chatConversationId, const std::string& nodeId,
                          const BotPtr& bot);
    // Repairs the conversations left half-processed, then processes every stored conversation.
    virtual void checkAllChatConversationsForANeededLastMessageProcessing();

    // Moves the conversation on from the node `lastMessageNodeId`: writes the next node's
    // message, or hands over to the next bot when the flow has no further message. A node the
    // bot does not have (its build changed under the conversation) stops the flow with an error
    // line that names the conversation, the node, the bot and its build, and what to do.
    virtual void goToNextNode(const BotPtr& bot, const std::string& chatConversationId,
                              const std::optional<std::string>& lastMessageNodeId);

    // Generations of conversations. Work that waits for a later turn on behalf of a
    // conversation's flow (a bot message in its pause, a hand-over waiting for its bot check, a
    // typing phase) carries the flow generation the conversation had when the work was
    // scheduled, and acts only while it is still the conversation's; a run of a bot waiting
    // for its bot check carries the conversation's record generation. Clearing or re-creating
    // a conversation and emptying the store begin a new record generation (and flow
    // generation); running a bot on it (a restart too) begins a new flow generation. So such
    // work never acts on a conversation, or a flow, that replaced the one it was meant for.
    std::uint64_t conversationGeneration(const std::string& chatConversationId) const;
    std::uint64_t conversationRecordGeneration(const std::string& chatConversationId) const;
    // Begins a new record generation of the conversation (of every conversation when none is
    // given), and with it a new flow generation.
    void beginConversationGeneration(const std::optional<std::string>& chatConversationId = std::nullopt);
    // Begins a new flow generation of the conversation: its waiting work is dropped, its
    // typing phases and its bot start under way are forgotten.
    void beginFlowGeneration(const std::string& chatConversationId);

    // Typing phases under way, by message id. A message's typing phase (its pause and the
    // host's work for it) is started once and runs until its result is written, however often
    // its conversation changes meanwhile, so the host is asked once per phase.
    // Returns the number of the phase now begun, or none when the message's phase is already
    // under way.
    std::optional<std::uint64_t> beginTypingPhase(const std::string& chatMessageId,
                                                  const std::string& chatConversationId);
    // Ends the phase `phase` of the message. Returns false, ending nothing, when that phase is
    // no longer the message's phase under way (it was abandoned or forgotten): its result must
    // then be dropped.
    bool endTypingPhase(const std::string& chatMessageId, std::uint64_t phase);
    // Forgets the message's phase, under way or awaited, so that the next dispatch of the message
    // begins a new one and the abandoned phase's result is dropped: a retry whose message could not
    // be set typing again takes back the phase it awaited.
    void abandonTypingPhase(const std::string& chatMessageId);
    // Abandons the message's phase under way, as above, for a retry of the message: until the
    // message's next dispatch begins its new phase, the retry is awaited (the host is asked
    // then, once however often the retry is asked for meanwhile).
    void awaitRetriedTypingPhase(const std::string& chatMessageId, const std::string& chatConversationId);
    // Whether a retry of the message waits for its typing phase to begin.
    bool isRetryAwaited(const std::string& chatMessageId) const {
        auto it = m_typingPhaseByMessageId.find(chatMessageId);
        return it != m_typingPhaseByMessageId.end() && it->second.number == kAwaitedPhase;
    }
    // Whether the message's typing phase is under way (begun, not a retry still awaited).
    bool isTypingPhaseUnderWay(const std::string& chatMessageId) const {
        auto it = m_typingPhaseByMessageId.find(chatMessageId);
        return it != m_typingPhaseByMessageId.end() && it->second.number != kAwaitedPhase;
    }
    // Forgets the phases of the conversation's messages (of every message when none is
    // given), once those messages have been deleted.
    void forgetTypingPhases(const std::optional<std::string>& chatConversationId = std::nullopt);

    // The first pause before a failed conversation is taken up again, and the longest: each
    // round scheduled for it doubles the pause, so a full disk costs a write attempt every
    // half minute at most, and a fault that lasts a moment delays the conversation by a second.
    static constexpr double kFirstWriteRetryDelay = 1.0;
    static constexpr double kLongestWriteRetryDelay = 30.0;

    // Store writes that fail. A step of the engine stops at its first write that fails, so the
    // conversation stays as its last committed write left it, and the failure is logged. When
    // the failure may pass (a full disk, an I/O error, a busy file), the conversation is then
    // taken up again at the next change of the store, or after a pause when nothing changes:
    // its waiting work is dropped, a half-done step is undone (see undoHalfDoneStep) and it is
    // processed again; a write that would fail again is set aside instead (see
    // setAsideAfterWriteFailure). The pause is the conversation's own: it grows with each
    // round scheduled after a failed write of the conversation (whichever write it is, and
    // however long after the round it comes, as a bot message's append after its pause does,
    // while the round's own writes go through) and is back at its first length once the write
    // that failed goes through.
    // While the engine is stopped nothing is taken up; the next start takes up everything.
    // `write` names the failed write as the log does.
    void retryAfterWriteFailure(const std::string& chatConversationId, std::string_view write = {},
                                const std::optional<pf::Error>& error = std::nullopt);
    // Whether a write that failed with `error` would fail again however often it is made: the
    // store file refuses it for what the file holds (pf::StoreErrorCode::Refused), as a rule of
    // the file does. A row number that another program's row took is no such refusal: the
    // store gives the new record the next free one, and the write goes through.
    static bool failsAgain(const pf::Error& error);
    // A write of the conversation failed for a reason that will not pass (failsAgain()): the
    // conversation is set aside rather than taken up again, with one error line that names it,
    // the write and the store's error, once until the write goes through. A round scheduled
    // for it is dropped, and neither changes of the store nor pauses take it up again; a change
    // of the conversation itself is processed as any, and the next start takes it up.
    void setAsideAfterWriteFailure(const std::string& chatConversationId, std::string_view write,
                                   const pf::Error& error);
    // Whether the conversation is set aside.
    bool isSetAside(const std::string& chatConversationId) const;
    // A write of the conversation named `write` went through.
    void writeWentThrough(const std::string& chatConversationId, std::string_view write);
    // The conversations waiting to be taken up again.
    std::size_t pendingRetryCount() const;
    // How the conversation's writes have been failing: the failed writes since the write that
    // failed last went through, the error of the last one and the pause before the next round.
    // None when no write of it failed since.
    struct WriteFailures {
        std::size_t count = 0;
        std::optional<pf::Error> lastError;
        double nextPause = kFirstWriteRetryDelay;
    };
    std::optional<WriteFailures> writeFailures(const std::string& chatConversationId) const;

    // A conversation's bot start is under way from the moment its first node is played until
    // its first bot message is stored or the conversation is handed over or stopped; meanwhile
    // the conversation keeps its start mark (so that a process ended before the first message
    // starts the bot again) and its changes start nothing a second time.
    void endBotStart(const std::string& chatConversationId) {
        m_botStartGeneration.erase(chatConversationId);
    }

    // A bot that goes round nodes that ask nothing would write messages for ever, and bots that
    // hand a conversation over to each other without a message would hand it over for ever: a
    // conversation that has stored this many bot messages and hand-overs in a row without a
    // question (a message with an input) is stopped before the next one, and so is one whose
    // bot messages stored in a row without a question, with what its context grew by
    // meanwhile (what a host's tasks merge into it), would pass kMostBytesWithoutQuestion
    // bytes with the next message, with what a change of one of them adds (the content a
    // host's task puts into it), or with the next growth of its context.
    //
    // The bounds hold on what is stored, whatever wrote it: once started, the engine checks
    // every commit of its store (see WithoutQuestionCheck in the .cpp) and refuses one that
    // would pass them, with an error of kWithoutQuestionErrorDomain whose description is the
    // line the engine logs when it stops the conversation for it. A message counts with every
    // stored field (storedBytesOf()). The counts are the conversation's stored messages since
    // its last question or answer, the growth of its stored context since then (what is
    // stored while the last message is a question or an answer, the answer's context among it,
    // is not counted), and the hand-overs since the start: they are read from the store at the
    // first commit or hand-over after each start, a clear or a run that needs them, and kept
    // up as commits are written. A commit counts the messages it puts in a list in the list's
    // order, so that a question or an answer among them begins the count anew for those after
    // it: an import of a whole conversation is held to the bounds run by run. A commit costs
    // the check what it stores, and one that is not written leaves the counts as they were.
    // The store keeps no size of the context at the last question: read back from the store
    // in the middle of a run of messages, the growth is taken as the whole stored context, the
    // most it can be.
    static constexpr std::size_t kMostMessagesWithoutQuestion = 10000;
    static constexpr std::size_t kMostBytesWithoutQuestion = std::size_t{16} << 20;
    static constexpr const char* kWithoutQuestionErrorDomain = "OVWorkflowManager.withoutQuestion";
    // The bytes a bot message counts for: its stored fields.
    static std::size_t storedBytesOf(const OVChatMessage& message);
    // The bytes of the conversation's stored context.
    static std::size_t contextBytesOf(const OVChatConversation& conversation);
    // Whether the conversation may be handed over once more from `node` without a question;
    // when it may not, it is stopped (its bot no longer running, its messages kept) and one
    // error names it, its bot and the node.
    bool mayHandOverWithoutQuestion(const OVChatConversation& conversation, const OVWMNode& node);
    // The conversation was handed over to its next bot without a question.
    void handOverStored(const std::string& chatConversationId);
    // A write of the conversation's flow was refused for passing the bounds: logs the error's
    // line and stops the conversation; a message left typing is put in error.
    void stopWithoutQuestion(const std::string& chatConversationId, const pf::Error& error);

    // ---- state, for tests and diagnostics ----
    bool isObserving() const { return m_notificationToken.isValid(); }
    // The running flag recorded for a conversation; none when the engine has not seen it.
    std::optional<bool> recordedRunningStatus(const std::string& chatConversationId) const;
    std::size_t runningStatusCount() const { return m_runningChatConversationStatusById.size(); }
    std::size_t typingPhaseCount() const { return m_typingPhaseByMessageId.size(); }

private:
    // The start-up repair of every stored conversation (those marked deleted included);
    // returns their ids in the store's order.
    std::vector<std::string> repairConversationsLeftHalfProcessed();
    // Undoes a step whose end was never stored: the engine marks an answer (with its question)
    // or a bot message that asks nothing treated when it moves on from it, and the next
    // message or hand-over comes in a later write. When that write never happened (the
    // process ended, a write failed), the marks are taken back so that processing moves on
    // again. Returns false when a mark could not be written (the conversation is then taken
    // up again later).
    bool undoHalfDoneStep(const OVChatConversation& conversation);
    // The part of the per-conversation step that moves a running conversation on, then the
    // record of its running flag.
    void processConversation(const std::shared_ptr<OVChatConversation>& conversation);
    // Takes up again every conversation waiting for its round but those of `changed` (a change
    // of the store is a sign that it takes writes again).
    void retryFailedConversations(const std::unordered_set<std::string>& changed);
    void retryConversations(const std::vector<std::string>& ids);
    // Begins a new flow generation of every conversation.
    void beginAllFlowGenerations();
    void startNextBotIfAny(const OVWMNode& node, const std::string& chatConversationId);
    // Ends the conversation's flow: its bot is no longer running, nor to be started.
    void stopBot(const std::string& chatConversationId);
    // Says, once per conversation and start, that the conversation cannot go on because the
    // bot library holds no build of its bot (or not the build it plays), and what to call. A
    // conversation stored anew under the same id (cleared, then created or imported again) is
    // a new one, told again.
    void reportMissingBot(const std::string& chatConversationId);
    // The error line of a conversation that stands at the node `nodeId`, which its bot's build
    // `bot` does not have: it cannot go on, and what to do.
    static std::string lostNodeLine(const std::string& chatConversationId, const std::string& nodeId,
                                    const OVWMBot& bot);
    // Says, once per conversation and start, that the conversation waits for an answer to a
    // question at a node its bot's build does not have, so that the host learns it at the start
    // rather than once the person answers.
    void reportLostNodeOnce(const std::string& chatConversationId, const std::string& nodeId,
                            const OVWMBot& bot);
    // True when the conversation's bot is still being decoded by the bot library: `process`
    // runs for the conversation once the bot is delivered, while its flow generation is still
    // the one it had now.
    bool waitsForBot(const std::string& chatConversationId,
                     void (OVWorkflowManager::*process)(const std::string&));
    // The processing each conversation waiting for its bot's decode runs once it is delivered.
    struct BotWait {
        std::uint64_t generation = 0;
        void (OVWorkflowManager::*process)(const std::string&) = nullptr;
    };
    std::map<std::string, BotWait> m_botWaits;

    std::weak_ptr<OVWorkflowManagerDataSource> m_dataSource;
    std::weak_ptr<OVWorkflowManagerDelegate> m_delegate;
    std::optional<pf::Results<OVChatConversation>> m_conversations;
    pf::NotificationToken m_notificationToken;
    std::map<std::string, bool> m_runningChatConversationStatusById;
    struct TypingPhase {
        std::string chatConversationId;
        std::uint64_t number = 0;
    };
    // The number of a phase that a retry awaits: phases begun are numbered from 1.
    static constexpr std::uint64_t kAwaitedPhase = 0;
    std::map<std::string, TypingPhase> m_typingPhaseByMessageId;
    std::uint64_t m_lastTypingPhase = 0;
    // Generations begun for single conversations; the others are at m_baseGeneration.
    struct Generations {
        std::uint64_t record = 0;
        std::uint64_t flow = 0;
    };
    std::map<std::string, Generations> m_generationById;
    std::uint64_t m_baseGeneration = 0;
    std::uint64_t m_baseFlowGeneration = 0;
    std::uint64_t m_lastGeneration = 0;
    // The conversations whose bot start is under way, with the generation it began in.
    std::map<std::string, std::uint64_t> m_botStartGeneration;
    // The conversations whose writes failed: the pause before their next round, the write
    // that failed last, whether a round is scheduled (the number of that round, so that a
    // round taken early makes the scheduled one a no-op) and whether it is set aside instead.
    struct RetryState {
        double pause = kFirstWriteRetryDelay;
        std::string failedWrite;
        WriteFailures failures;
        bool waiting = false;
        bool setAside = false;
        std::uint64_t round = 0;
    };
    std::map<std::string, RetryState> m_retries;
    // Records the failed write of the conversation in its state, which it returns.
    RetryState& noteWriteFailure(const std::string& chatConversationId, std::string_view write,
                                 const std::optional<pf::Error>& error);
    std::uint64_t m_lastRetryRound = 0;
    // The next bots whose hand-over failed since the start, for lack of any build in the bot
    // library: each is reported once per start.
    std::set<std::string> m_missingNextBotsReported;
    // The conversations whose own bot was reported missing since the start.
    std::set<std::string> m_missingBotsReported;
    // The conversations said to wait at a node their bot does not have, since the start.
    std::set<std::string> m_lostNodesReported;
    // Bot messages (their number and stored bytes, and the bytes counted for each) and
    // hand-overs stored in a row without a question, by conversation, for the conversations
    // read since the start (or since their flow began anew). With them, the bytes of the
    // conversation's context: as stored, and when the count began.
    struct Totals {
        std::size_t messages = 0;
        std::size_t bytes = 0;
        std::size_t context = 0;
        std::size_t contextFrom = 0;
        // What a context of `bytes` bytes has grown by since the count began.
        std::size_t grownBy(std::size_t bytes) const { return bytes > contextFrom ? bytes - contextFrom : 0; }
    };
    struct WithoutQuestion : Totals {
        std::size_t handOvers = 0;
        std::unordered_map<std::string, std::size_t> bytesByMessage;
    };
    std::map<std::string, WithoutQuestion> m_messagesWithoutQuestion;
    // The records a commit stores, by their state.
    using CommitChanges = std::unordered_map<const pf::RecordData*, const pf::StoreChange*>;
    // What a commit under way would leave of one conversation's counts. The counts kept are
    // not changed until the commit is written (commitDone), so that a commit that is not
    // leaves them as they were.
    struct CommitCounts {
        std::string chatConversationId;
        // The counts the commit begins from: those kept (`kept`), or those read from the store
        // for it (`read`), which are kept once it is written.
        const WithoutQuestion* kept = nullptr;
        std::optional<WithoutQuestion> read;
        Totals totals;
        std::size_t handOvers = 0;
        // The count began anew in the commit: the messages counted before no longer count.
        bool anew = false;
        // The messages the commit counts, or counts with another size.
        std::unordered_map<std::string, std::size_t> counted;
        // The bytes the message counts for in the run, or none when it is not in it.
        std::optional<std::size_t> bytesOf(const std::string& chatMessageId) const;
        // The count begins anew after a question or an answer, from the context `context`.
        void beginAnew(std::size_t context);
    };
    std::vector<CommitCounts> m_commitCounts;
    class WithoutQuestionCheck;
    // A question (a message with an input) or an answer (a message of no node): the count
    // of bot messages without a question begins anew after it.
    static bool beginsCountAnew(const OVChatMessage& message);
    // The counts of the run of bot messages that ends before the message at `end` of the
    // conversation's list (every message when none is given), as stored. Inside a commit,
    // `changes` are the records it stores: the messages it inserts are not counted, those it
    // changes count as they were, and the context counts as it was (as the commit leaves it
    // when the commit inserts the conversation).
    WithoutQuestion countsFromStore(const OVChatConversation& conversation, const CommitChanges* changes,
                                    std::optional<std::size_t> end = std::nullopt) const;
    WithoutQuestion& withoutQuestion(const OVChatConversation& conversation);
    // The commit check and its outcome (see WithoutQuestionCheck).
    void checkCommit(pf::Store& store, const std::vector<pf::StoreChange>& changes);
    // Checks what the commit stores of one conversation: `own` is the conversation's own
    // change (none when the commit stores only some of its messages), `messages` the changes
    // of messages of its list. False when the commit is refused.
    bool checkConversationCommit(pf::Store& store, const OVChatConversation& conversation,
                                 const pf::StoreChange* own,
                                 const std::vector<const pf::StoreChange*>& messages,
                                 const CommitChanges& changes);
    void commitDone(bool written);
    // The line that says the conversation is stopped: `done` are the counts of the messages
    // it stored and `grown` what its context grew by, `bytes` the size of the message that
    // would pass them (none for a hand-over), or when its context grows by `grows` bytes, what
    // the refused commit adds in all.
    static std::string withoutQuestionLine(const OVChatConversation& conversation, const std::string& nodeId,
                                           const WithoutQuestion& done, std::optional<std::size_t> bytes,
                                           bool tooMany, std::size_t grown = 0, std::size_t grows = 0);
    // What the stop line says of the counts and where the bot went round ("its bot … wrote …,
    // going round at the node …"); for an import, what the document holds ("its bot … holds …").
    static std::string withoutQuestionCounts(const OVChatConversation& conversation,
                                             const std::string& nodeId, const WithoutQuestion& done,
                                             std::optional<std::size_t> bytes, bool tooMany,
                                             std::size_t grown, std::size_t grows, bool importing);
    // Refuses the commit for passing the bounds, with the error withoutQuestionLine() words; for
    // the write of an import (OVJSONSerializer::isImporting()), which stops nothing and stores
    // nothing, the error says so instead (OVJSONSerializer::kImportRefusedErrorDomain).
    static void refuseWithoutQuestion(pf::Store& store, const OVChatConversation& conversation,
                                      const std::string& nodeId, const WithoutQuestion& done,
                                      std::optional<std::size_t> bytes, bool tooMany, std::size_t grown = 0,
                                      std::size_t grows = 0);
};
