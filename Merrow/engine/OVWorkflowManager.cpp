#include "Merrow/engine/OVWorkflowManager.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botmodel/BotConstants.hpp"
#include "Merrow/botmodel/ChatMessageStatusConstants.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/botmodel/OVLogManager.hpp"
#include "Merrow/engine/EngineLinks.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/engine/OVMessageManager.hpp"
#include "Merrow/storemodel/OVChatInputChoice.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/OVJSONSerializer.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/RandomSource.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/store/StoreError.hpp"

namespace {

constexpr std::string_view kSent = "sent";

using ov::engine::reportWriteFailure;
using ov::engine::writeSucceeded;

// What the engine reacts to in a conversation: its flags, bot, update date and last message.
std::string signature(const OVChatConversation& conversation) {
    std::string text = conversation.botUuid() + '\x1f' + (conversation.botRunning() ? "1" : "0") +
                       (conversation.startNewBot() ? "1" : "0") + '\x1f' +
                       std::to_string(conversation.updatedAt().timeIntervalSince1970());
    auto messages = conversation.messages();
    text += '\x1f' + std::to_string(messages.count());
    if (auto last = messages.last()) {
        text += '\x1f' + last->id() + '\x1f' + last->status();
    }
    return text;
}

// The signatures by conversation id, hashed: a start-up takes two of every conversation.
std::unordered_map<std::string, std::string> conversationSignatures(
    const pf::Results<OVChatConversation>& results) {
    std::unordered_map<std::string, std::string> out;
    const std::size_t n = results.count();
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto conversation = results.at(i);
        out.emplace(conversation->id(), signature(*conversation));
    }
    return out;
}

// Whether the conversation's last message `last`, asking `choice`, is a question whose options
// come from the host and that got none, in a running flow: each start asks the host for them
// again.
bool waitsForHostOptions(const OVChatConversation& conversation, const OVChatMessage& last,
                         const OVChatInputChoice& choice) {
    // Only a running flow moves the message on once it is typing again.
    return conversation.botRunning() && !conversation.startNewBot() && last.status() == kSent &&
           choice.isWithDynamicOptions() && choice.contextKey() && choice.liveOptions().empty() &&
           !last.isTreatedByServer();
}

}  // namespace

std::shared_ptr<OVWorkflowManager> OVWorkflowManager::shared() {
    return pf::ServiceContext::current().get<OVWorkflowManager>();
}

std::optional<bool> OVWorkflowManager::recordedRunningStatus(const std::string& chatConversationId) const {
    auto it = m_runningChatConversationStatusById.find(chatConversationId);
    if (it == m_runningChatConversationStatusById.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::uint64_t> OVWorkflowManager::beginTypingPhase(const std::string& chatMessageId,
                                                                 const std::string& chatConversationId) {
    auto [it, inserted] = m_typingPhaseByMessageId.try_emplace(chatMessageId);
    if (!inserted && it->second.number != kAwaitedPhase) {
        return std::nullopt;
    }
    it->second = TypingPhase{chatConversationId, ++m_lastTypingPhase};
    return it->second.number;
}

bool OVWorkflowManager::endTypingPhase(const std::string& chatMessageId, std::uint64_t phase) {
    auto it = m_typingPhaseByMessageId.find(chatMessageId);
    if (it == m_typingPhaseByMessageId.end() || it->second.number != phase) {
        return false;
    }
    m_typingPhaseByMessageId.erase(it);
    return true;
}

void OVWorkflowManager::abandonTypingPhase(const std::string& chatMessageId) {
    m_typingPhaseByMessageId.erase(chatMessageId);
}

void OVWorkflowManager::awaitRetriedTypingPhase(const std::string& chatMessageId,
                                                const std::string& chatConversationId) {
    m_typingPhaseByMessageId.insert_or_assign(chatMessageId, TypingPhase{chatConversationId, kAwaitedPhase});
}

void OVWorkflowManager::forgetTypingPhases(const std::optional<std::string>& chatConversationId) {
    if (!chatConversationId) {
        m_typingPhaseByMessageId.clear();
        return;
    }
    std::erase_if(m_typingPhaseByMessageId,
                  [&](const auto& entry) { return entry.second.chatConversationId == *chatConversationId; });
}

std::uint64_t OVWorkflowManager::conversationGeneration(const std::string& chatConversationId) const {
    auto it = m_generationById.find(chatConversationId);
    return it != m_generationById.end() ? it->second.flow : m_baseFlowGeneration;
}

std::uint64_t OVWorkflowManager::conversationRecordGeneration(const std::string& chatConversationId) const {
    auto it = m_generationById.find(chatConversationId);
    return it != m_generationById.end() ? it->second.record : m_baseGeneration;
}

void OVWorkflowManager::beginConversationGeneration(const std::optional<std::string>& chatConversationId) {
    if (!chatConversationId) {
        forgetTypingPhases();
        m_messagesWithoutQuestion.clear();
        m_generationById.clear();
        m_botStartGeneration.clear();
        m_retries.clear();
        m_missingBotsReported.clear();
        m_lostNodesReported.clear();
        m_baseGeneration = ++m_lastGeneration;
        m_baseFlowGeneration = m_baseGeneration;
        return;
    }
    m_retries.erase(*chatConversationId);
    // A conversation stored anew under the id is a new one: its missing bot is told again.
    m_missingBotsReported.erase(*chatConversationId);
    m_lostNodesReported.erase(*chatConversationId);
    beginFlowGeneration(*chatConversationId);
    Generations& generations = m_generationById[*chatConversationId];
    generations.record = generations.flow;
}

void OVWorkflowManager::beginFlowGeneration(const std::string& chatConversationId) {
    forgetTypingPhases(chatConversationId);
    // Its messages may have been deleted or replaced: they are counted again from the store.
    m_messagesWithoutQuestion.erase(chatConversationId);
    m_botStartGeneration.erase(chatConversationId);
    Generations& generations =
        m_generationById.try_emplace(chatConversationId, Generations{m_baseGeneration, m_baseFlowGeneration})
            .first->second;
    generations.flow = ++m_lastGeneration;
}

void OVWorkflowManager::beginAllFlowGenerations() {
    forgetTypingPhases();
    m_messagesWithoutQuestion.clear();
    m_botStartGeneration.clear();
    m_baseFlowGeneration = ++m_lastGeneration;
    for (auto& [id, generations] : m_generationById) {
        generations.flow = m_baseFlowGeneration;
    }
}

OVWorkflowManager::RetryState& OVWorkflowManager::noteWriteFailure(const std::string& chatConversationId,
                                                                   std::string_view write,
                                                                   const std::optional<pf::Error>& error) {
    RetryState& state = m_retries[chatConversationId];
    state.failedWrite = std::string(write);
    ++state.failures.count;
    state.failures.lastError = error;
    return state;
}

void OVWorkflowManager::retryAfterWriteFailure(const std::string& chatConversationId, std::string_view write,
                                               const std::optional<pf::Error>& error) {
    RetryState& state = noteWriteFailure(chatConversationId, write, error);
    state.setAside = false;
    if (state.waiting) {
        return;
    }
    state.waiting = true;
    state.round = ++m_lastRetryRound;
    const double pause = state.pause;
    state.pause = std::min(state.pause * 2, kLongestWriteRetryDelay);
    state.failures.nextPause = state.pause;
    std::weak_ptr<OVWorkflowManager> weakSelf = weak_from_this();
    pf::postAfter(pause, [weakSelf, chatConversationId, round = state.round] {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        auto it = self->m_retries.find(chatConversationId);
        if (it != self->m_retries.end() && it->second.waiting && it->second.round == round) {
            self->retryConversations({chatConversationId});
        }
    });
}

bool OVWorkflowManager::failsAgain(const pf::Error& error) {
    return error.domain == pf::kStoreErrorDomain &&
           error.code == static_cast<std::int64_t>(pf::StoreErrorCode::Refused);
}

void OVWorkflowManager::setAsideAfterWriteFailure(const std::string& chatConversationId,
                                                  std::string_view write, const pf::Error& error) {
    RetryState& state = noteWriteFailure(chatConversationId, write, error);
    // A round already scheduled finds nothing to do.
    state.waiting = false;
    if (state.setAside) {
        return;
    }
    state.setAside = true;
    ov::logUngated(pf::LogLevel::Error,
                   "Store write failed: " + std::string(write) + " of the conversation " +
                       pf::quotedExcerpt(chatConversationId) + ": " +
                       pf::asSentence(pf::excerpt(error.localizedDescription, pf::ExcerptKeeps::start, 500)) +
                       " The store file refuses it for what the file holds (a row or a rule that another "
                       "program put there) and would refuse it again, so the conversation is set aside: it "
                       "goes on once the file is mended, at its next change or at the next start "
                       "(OVManager::initialize(), or start() after stop()).");
}

bool OVWorkflowManager::isSetAside(const std::string& chatConversationId) const {
    auto it = m_retries.find(chatConversationId);
    return it != m_retries.end() && it->second.setAside;
}

void OVWorkflowManager::writeWentThrough(const std::string& chatConversationId, std::string_view write) {
    auto it = m_retries.find(chatConversationId);
    if (it == m_retries.end() || it->second.failedWrite != write) {
        return;
    }
    // The step that failed has gone through: the next failure is a new one.
    if (it->second.waiting) {
        it->second.pause = kFirstWriteRetryDelay;
        it->second.failures = WriteFailures{};
        it->second.failedWrite.clear();
    } else {
        m_retries.erase(it);
    }
}

std::size_t OVWorkflowManager::pendingRetryCount() const {
    return static_cast<std::size_t>(std::count_if(m_retries.begin(), m_retries.end(),
                                                  [](const auto& entry) { return entry.second.waiting; }));
}

std::optional<OVWorkflowManager::WriteFailures> OVWorkflowManager::writeFailures(
    const std::string& chatConversationId) const {
    auto it = m_retries.find(chatConversationId);
    if (it == m_retries.end() || it->second.failures.count == 0) {
        return std::nullopt;
    }
    return it->second.failures;
}

void OVWorkflowManager::retryFailedConversations(const std::unordered_set<std::string>& changed) {
    std::vector<std::string> ids;
    for (const auto& [id, state] : m_retries) {
        if (state.waiting && !changed.count(id)) {
            ids.push_back(id);
        }
    }
    retryConversations(ids);
}

void OVWorkflowManager::retryConversations(const std::vector<std::string>& ids) {
    // A stopped engine takes nothing up; its next start processes every conversation.
    if (ids.empty() || !isObserving()) {
        return;
    }
    auto store = ov::WorkflowManager();
    for (const auto& id : ids) {
        auto it = m_retries.find(id);
        if (it == m_retries.end() || !it->second.waiting) {
            continue;
        }
        it->second.waiting = false;
        auto conversation = store->object<OVChatConversation>(id);
        if (!conversation || conversation->isInvalidated()) {
            m_retries.erase(id);
            continue;
        }
        ov::logInfo("Taking up again a conversation whose store write failed.");
        // Nothing of the failed step waits any more, but a start under way or a typing phase
        // would keep the conversation from being processed again.
        beginFlowGeneration(id);
        if (undoHalfDoneStep(*conversation)) {
            processConversation(conversation);
        }
    }
}

// Hands each commit of the store to the engine's bounds, for as long as the engine lives.
class OVWorkflowManager::WithoutQuestionCheck : public pf::StoreWriteCheck {
public:
    explicit WithoutQuestionCheck(std::weak_ptr<OVWorkflowManager> engine) : m_engine(std::move(engine)) {}
    void willCommit(pf::Store& store, const std::vector<pf::StoreChange>& changes) override {
        if (auto engine = m_engine.lock()) {
            engine->checkCommit(store, changes);
        }
    }
    void didCommit(bool written) override {
        if (auto engine = m_engine.lock()) {
            engine->commitDone(written);
        }
    }

private:
    std::weak_ptr<OVWorkflowManager> m_engine;
};

void OVWorkflowManager::start() {
    OVLogManager::shared()->initialize();
    const std::string rule(41, '-');
    ov::logInfo(rule + "\n-------- WorkflowManager started --------\n" + rule);
    ov::logDebug("start()", __FILE__, __LINE__);
    beginAllFlowGenerations();
    m_retries.clear();
    m_missingNextBotsReported.clear();
    m_missingBotsReported.clear();
    m_lostNodesReported.clear();
    // The bot library is read once per start, before the start-up processing, so that the
    // conversations interrupted by the end of the last run find their bots.
    OVBotImportManager::shared()->reloadCache();
    // A bot copy that no longer reads is left out; the host is told which file, once per start.
    for (const auto& damaged : OVBotImportManager::shared()->damagedCopies()) {
        ov::logUngated(pf::LogLevel::Warning, OVBotImportManager::damagedCopyMessage(damaged));
    }
    // Every commit of the store from now on is held to the bounds of what a conversation
    // stores without a question, whoever makes it.
    ov::WorkflowManager()->setWriteCheck(std::make_shared<WithoutQuestionCheck>(weak_from_this()));
    initializeAllChatConversationsBotRunningStatus();
    // The repair writes before the observation starts, so that its writes are not processed
    // a second time; the start-up processing runs once the observation has started, so that
    // what its own writes hand on (a hand-over to a next bot) is processed like any change.
    // The scan reads the last message of every conversation and its processing record: they
    // are read in one read transaction of the store file rather than one each.
    ov::WorkflowManager()->readTogether([&] {
        const std::vector<std::string> ids = repairConversationsLeftHalfProcessed();
        addStoreObserver();
        chatConversationsModificationReceived(ids);
    });
}

void OVWorkflowManager::stop() {
    removeStoreObserver();
}

void OVWorkflowManager::initializeAllChatConversationsBotRunningStatus() {
    auto store = ov::WorkflowManager();
    auto all = store->objects<OVChatConversation>();
    for (std::size_t i = 0, n = all.count(); i < n; ++i) {
        auto conversation = all.at(i);
        m_runningChatConversationStatusById[conversation->id()] = conversation->botRunning();
    }
}

void OVWorkflowManager::addStoreObserver() {
    auto store = ov::WorkflowManager();
    m_conversations = store->objects<OVChatConversation>().where(
        [](const OVChatConversation& conversation) { return !conversation.deleted(); });
    // Commits made between the registration and the observation's first delivery reach the
    // observer only as its initial state; the conversations they touched are found by
    // comparing with a snapshot taken now, so a conversation created or answered right after
    // a start is not missed. When nothing in the store changed meanwhile (the store's change
    // counter stands where it stood), no signature can differ, and the conversations are not
    // gone through a second time: over many conversations, that pass reads more memory than
    // the processor's caches hold, and it cost more than the rest of the first turns together.
    struct Snapshot {
        std::unordered_map<std::string, std::string> signatures;
        std::weak_ptr<pf::Store> store;
        std::uint64_t changeCounter = 0;
    };
    auto snapshot = std::make_shared<Snapshot>(
        Snapshot{conversationSignatures(*m_conversations), store, store->changeCounter()});
    std::weak_ptr<OVWorkflowManager> weakSelf = weak_from_this();
    m_notificationToken = m_conversations->observe([weakSelf, snapshot](const pf::CollectionChange& change) {
        switch (change.kind) {
            case pf::CollectionChange::Kind::Initial: {
                auto self = weakSelf.lock();
                if (!self || !self->m_conversations) {
                    return;
                }
                std::vector<std::string> changed;
                const auto store = snapshot->store.lock();
                if (!store || store->changeCounter() != snapshot->changeCounter) {
                    for (const auto& [id, signature] : conversationSignatures(*self->m_conversations)) {
                        auto before = snapshot->signatures.find(id);
                        if (before == snapshot->signatures.end() || before->second != signature) {
                            changed.push_back(id);
                        }
                    }
                }
                snapshot->signatures.clear();
                // In the order of their ids, whatever the order of the signatures.
                std::sort(changed.begin(), changed.end());
                if (!changed.empty()) {
                    pf::post([weakSelf, changed = std::move(changed)] {
                        if (auto self = weakSelf.lock()) {
                            self->chatConversationsModificationReceived(changed);
                        }
                    });
                }
                return;
            }
            case pf::CollectionChange::Kind::Error:
                // The store ends the observation after an error; the engine goes on without it
                // until the next start.
                ov::logError("The conversation observation failed; conversations are no longer followed.",
                             change.error);
                return;
            case pf::CollectionChange::Kind::Update:
                break;
        }
        std::vector<std::string> ids;
        if (auto self = weakSelf.lock(); self && self->m_conversations) {
            const auto& results = *self->m_conversations;
            const std::size_t count = results.count();
            for (const auto* positions : {&change.insertions, &change.modifications}) {
                for (std::size_t position : *positions) {
                    if (position < count) {
                        ids.push_back(results.at(position)->id());
                    }
                }
            }
        }
        pf::post([weakSelf, ids = std::move(ids)] {
            if (auto self = weakSelf.lock()) {
                self->chatConversationsModificationReceived(ids);
            }
        });
    });
}

void OVWorkflowManager::removeStoreObserver() {
    m_notificationToken.invalidate();
    m_notificationToken = pf::NotificationToken();
    m_conversations.reset();
}

void OVWorkflowManager::chatConversationsModificationReceived(const std::vector<std::string>& ids) {
    ov::logDebug("chatConversationsModificationReceived", __FILE__, __LINE__);
    for (const auto& id : ids) {
        ov::engine::sendAnalyticsEvent(id);
    }
    if (ids.empty()) {
        return;
    }
    const std::unordered_set<std::string> wanted(ids.begin(), ids.end());
    auto store = ov::WorkflowManager();
    // The changed conversations by id, each once, processed in the order they were stored.
    std::vector<std::shared_ptr<OVChatConversation>> kept;
    kept.reserve(wanted.size());
    for (const auto& id : wanted) {
        if (auto conversation = store->object<OVChatConversation>(id)) {
            kept.push_back(std::move(conversation));
        }
    }
    std::sort(kept.begin(), kept.end(),
              [](const auto& a, const auto& b) { return a->data()->seq < b->data()->seq; });
    for (const auto& conversation : kept) {
        if (conversation->isInvalidated()) {
            continue;
        }
        const std::string id = conversation->id();
        if (auto delegate = this->delegate()) {
            delegate->workflowManagerChatConversationDidReceiveMessage(id);
        }
        if (conversation->isInvalidated()) {
            continue;
        }
        processConversation(conversation);
    }
    // A change of the store is a sign that it takes writes again; a conversation that changed
    // itself (its own round wrote something before a write failed again) waits for its pause.
    retryFailedConversations(wanted);
}

void OVWorkflowManager::processConversation(const std::shared_ptr<OVChatConversation>& conversation) {
    const std::string id = conversation->id();
    if (conversation->botRunning()) {
        if (conversation->startNewBot()) {
            processChatConversationCreation(id);
        } else if (auto last = conversation->messages().last()) {
            auto recorded = m_runningChatConversationStatusById.find(id);
            const bool markRunning = recorded != m_runningChatConversationStatusById.end() &&
                                     recorded->second && !last->wasBotRunning();
            // An answer is processed only with its mark: without it, the answer would count
            // as written while the bot was stopped.
            if (!markRunning || writeSucceeded(last->setWasBotRunning(true), "wasBotRunning", id)) {
                processChatConversationUpdate(id);
            }
        }
    }
    if (!conversation->isInvalidated()) {
        m_runningChatConversationStatusById[id] = conversation->botRunning();
    }
}

void OVWorkflowManager::processChatConversationCreation(const std::string& chatConversationId) {
    ov::logDebug("processChatConversationCreation", __FILE__, __LINE__);
    auto store = ov::WorkflowManager();
    auto conversation = store->object<OVChatConversation>(chatConversationId);
    if (!conversation) {
        return;
    }
    // A start under way waits for its first message; the changes it writes meanwhile start
    // nothing again.
    const std::uint64_t generation = conversationGeneration(chatConversationId);
    if (auto under = m_botStartGeneration.find(chatConversationId);
        under != m_botStartGeneration.end() && under->second == generation) {
        return;
    }
    auto bot = OVBotImportManager::shared()->loadBot(chatConversationId);
    if (!bot && waitsForBot(chatConversationId, &OVWorkflowManager::processChatConversationCreation)) {
        return;
    }
    if (!bot) {
        // The conversation keeps its start mark until its bot can be loaded, so that a later
        // change or start (a bot imported or downloaded meanwhile) still starts it.
        reportMissingBot(chatConversationId);
        return;
    }
    // The start mark stays until the bot's first message is stored (the write that appends it
    // clears the mark), or the flow hands the conversation over or stops it: a process that
    // ends before then starts the bot again at its next start.
    m_botStartGeneration[chatConversationId] = generation;
    auto firstNodeId = bot->getFirstNodeId();
    if (!firstNodeId) {
        // A bot whose first node cannot be named (it has no "id", or the bot has no node) has
        // nothing to play: the conversation is over at once rather than said to run for ever.
        ov::logInfo("The bot has no first node to play. Nothing to do.");
        stopBot(chatConversationId);
        return;
    }
    startBot(chatConversationId, *firstNodeId, bot);
}

void OVWorkflowManager::processChatConversationUpdate(const std::string& chatConversationId) {
    ov::logDebug("processChatConversationUpdate", __FILE__, __LINE__);
    auto store = ov::WorkflowManager();
    auto conversation = store->object<OVChatConversation>(chatConversationId);
    if (!conversation) {
        return;
    }
    auto bot = OVBotImportManager::shared()->loadBot(chatConversationId);
    if (!bot && waitsForBot(chatConversationId, &OVWorkflowManager::processChatConversationUpdate)) {
        return;
    }
    if (!bot) {
        // The last message (a stored answer too) waits, untouched, until the bot can be loaded.
        reportMissingBot(chatConversationId);
        return;
    }
    auto last = conversation->messages().last();
    if (!last) {
        return;
    }
    if (last->isTreatedByServer()) {
        ov::logInfo("ChatMessage already treated.");
        ov::logInfo("Bot is arrived at the end of the current flow.");
        return;
    }
    if (last->nodeId()) {
        // A question asked at a node the bot's build does not have (a new build that kept the
        // id of the one the conversation played) can never be followed: said now, once per
        // start, rather than only once the person has answered it.
        if (!bot->getNode(last->nodeId()) && last->doesContainAChatInput()) {
            reportLostNodeOnce(chatConversationId, *last->nodeId(), *bot);
        }
        OVMessageManager::processChatMessageUpdateComingFromTheServer(chatConversationId, bot);
    } else if (last->status() == kSent) {
        OVMessageManager::processChatMessageUpdateComingFromTheUser(chatConversationId, bot);
    }
}

void OVWorkflowManager::startBot(const std::string& chatConversationId, const std::string& nodeId,
                                 const BotPtr& bot) {
    ov::logDebug("startBot(on:from:bot:)", __FILE__, __LINE__);
    ov::logInfo("Starting bot on the conversation.");
    auto store = ov::WorkflowManager();
    auto conversation = store->object<OVChatConversation>(chatConversationId);
    if (!conversation) {
        return;
    }
    if (!conversation->isInvalidated()) {
        const bool written = writeSucceeded(store->write([&] {
            if (bot->isAbActivated.value_or(false)) {
                const bool option = pf::RandomSource::current()->coin();
                conversation->updateContextWith(
                    {OVContextObject(std::string(BotConstants::abTestingOptionKey), pf::Value(option))});
            }
            // A bot without these values leaves the conversation's own.
            if (bot->defaultLanguageCode) {
                conversation->setDefaultLanguageCode(*bot->defaultLanguageCode);
            }
            if (bot->avatarUrl) {
                conversation->setAvatarUrl(*bot->avatarUrl);
            }
        }),
                                            "bot start", chatConversationId);
        if (!written) {
            return;
        }
    }
    const OVWMNode* node = bot->getNode(nodeId);
    if (!node) {
        return;
    }
    if (node->isOnlyRules()) {
        goToNextNode(bot, chatConversationId, node->id);
    } else if (node->messageId) {
        OVMessageManager::generateNextChatbotMessage(*node, chatConversationId, bot);
    } else {
        startNextBotIfAny(*node, chatConversationId);
    }
}

bool OVWorkflowManager::waitsForBot(const std::string& chatConversationId,
                                    void (OVWorkflowManager::*process)(const std::string&)) {
    const std::uint64_t generation = conversationGeneration(chatConversationId);
    auto library = OVBotImportManager::shared();
    // One wait a conversation: a later change of the same flow adds nothing, but a creation
    // takes the place of an update (the bot is yet to be started).
    if (auto waiting = m_botWaits.find(chatConversationId);
        waiting != m_botWaits.end() && waiting->second.generation == generation &&
        library->waitForBot(chatConversationId, nullptr)) {
        if (process == &OVWorkflowManager::processChatConversationCreation) {
            waiting->second.process = process;
        }
        return true;
    }
    std::weak_ptr<OVWorkflowManager> weakSelf = weak_from_this();
    if (!library->waitForBot(chatConversationId, [weakSelf, chatConversationId] {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            auto waiting = self->m_botWaits.find(chatConversationId);
            if (waiting == self->m_botWaits.end()) {
                return;
            }
            const BotWait wait = waiting->second;
            self->m_botWaits.erase(waiting);
            if (self->conversationGeneration(chatConversationId) == wait.generation) {
                ((*self).*wait.process)(chatConversationId);
            }
        })) {
        return false;
    }
    m_botWaits.insert_or_assign(chatConversationId, BotWait{generation, process});
    return true;
}

void OVWorkflowManager::reportMissingBot(const std::string& chatConversationId) {
    // Every later change of the conversation in this start fails the same way: said once.
    if (!m_missingBotsReported.insert(chatConversationId).second) {
        return;
    }
    auto conversation = ov::WorkflowManager()->object<OVChatConversation>(chatConversationId);
    if (!conversation) {
        return;
    }
    const std::string botUuid = conversation->botUuid();
    const std::string pinned = conversation->botId();
    // A conversation that played a build goes on with that build only (see loadBot()).
    std::string message = "The conversation " + pf::quotedExcerpt(chatConversationId) + " cannot go on: ";
    if (pinned.empty()) {
        message += "the bot library holds no build of its bot " + pf::quotedExcerpt(botUuid) +
                   ". Register the bot with OVManager::registerBot(): a file of the application is copied "
                   "into the library at once, a bot to download is downloaded when a conversation of it is "
                   "created";
    } else {
        message += "it plays the build " + pf::quotedExcerpt(pinned) + " of the bot " +
                   pf::quotedExcerpt(botUuid) +
                   ", and the bot library holds no copy of that build. Register the bot with "
                   "OVManager::registerBot() from a file of that build";
    }
    message +=
        ". Once the library holds it, the conversation goes on at its next change or at the next start "
        "(OVManager::initialize(), or start() after stop()).";
    ov::logUngated(pf::LogLevel::Error, message);
}

std::size_t OVWorkflowManager::storedBytesOf(const OVChatMessage& message) {
    return message.storedBytes();
}

bool OVWorkflowManager::beginsCountAnew(const OVChatMessage& message) {
    return !message.nodeId() || message.doesContainAChatInput();
}

std::size_t OVWorkflowManager::contextBytesOf(const OVChatConversation& conversation) {
    return conversation.stringField(OVChatConversation::kBotContext).size();
}

OVWorkflowManager::WithoutQuestion OVWorkflowManager::countsFromStore(const OVChatConversation& conversation,
                                                                      const CommitChanges* changes,
                                                                      std::optional<std::size_t> end) const {
    auto changeOf = [changes](const pf::RecordData* data) -> const pf::StoreChange* {
        if (!changes) {
            return nullptr;
        }
        auto it = changes->find(data);
        return it != changes->end() ? it->second : nullptr;
    };
    // The stored messages since the last question or answer, newest first; no more than the
    // bounds are read.
    WithoutQuestion counts;
    const auto messages = conversation.messages();
    for (std::size_t i = std::min(end.value_or(messages.count()), messages.count());
         i-- > 0 && counts.messages < kMostMessagesWithoutQuestion &&
         counts.bytes <= kMostBytesWithoutQuestion;) {
        const auto message = messages.at(i);
        const pf::StoreChange* change = changeOf(message->data().get());
        if (change && change->inserted) {
            continue;
        }
        if (beginsCountAnew(*message)) {
            break;
        }
        const std::size_t bytes = change ? change->bytesBefore : storedBytesOf(*message);
        ++counts.messages;
        counts.bytes += bytes;
        counts.bytesByMessage.emplace(message->id(), bytes);
    }
    // The context as stored: a commit that changes the record gives its size after the commit,
    // and what the whole record grows by is taken as the context's growth (its other fields
    // are replaced, not added to).
    const std::size_t context = contextBytesOf(conversation);
    const pf::StoreChange* record = changeOf(conversation.data().get());
    counts.context = context;
    if (record) {
        const std::size_t grown =
            record->bytesAfter > record->bytesBefore ? record->bytesAfter - record->bytesBefore : 0;
        counts.context = record->inserted ? context : context - std::min(context, grown);
    }
    // The growth counts from the context's size when the last question or answer was stored,
    // which the store does not keep: in the middle of a run of messages, the whole context
    // counts as grown since then, the most it can have grown by. A conversation the commit
    // stores anew counts from what it holds.
    counts.contextFrom = counts.messages > 0 && !(record && record->inserted) ? 0 : counts.context;
    return counts;
}

OVWorkflowManager::WithoutQuestion& OVWorkflowManager::withoutQuestion(
    const OVChatConversation& conversation) {
    auto it = m_messagesWithoutQuestion.find(conversation.id());
    if (it == m_messagesWithoutQuestion.end()) {
        it = m_messagesWithoutQuestion.emplace(conversation.id(), countsFromStore(conversation, nullptr))
                 .first;
    }
    return it->second;
}

std::string OVWorkflowManager::withoutQuestionCounts(const OVChatConversation& conversation,
                                                     const std::string& nodeId, const WithoutQuestion& done,
                                                     std::optional<std::size_t> bytes, bool tooMany,
                                                     std::size_t grown, std::size_t grows, bool importing) {
    std::string line;
    if (done.messages > 0 || done.handOvers == 0) {
        line = (importing ? "holds " : "wrote ") + std::to_string(done.messages) +
               (done.messages == 1 ? " message" : " messages");
    }
    if (done.handOvers > 0) {
        line += (line.empty() ? "" : " and ") + std::string("handed the conversation over ") +
                std::to_string(done.handOvers) + " times";
    }
    line += " in a row without asking anything";
    const bool byBytes = !tooMany && bytes;
    if (byBytes || done.messages > 0 || grown > 0) {
        line += ", " + std::to_string(done.bytes + grown) +
                (importing ? " bytes in all" : " bytes stored in all");
        if (grown > 0) {
            line += " (" + std::to_string(grown) + " of them in its context)";
        }
    }
    if (byBytes) {
        if (!grows) {
            line += ", and the next message of " + std::to_string(*bytes) + " bytes";
        } else if (grows == *bytes) {
            line += ", and its context growing by " + std::to_string(*bytes) + " bytes more";
        } else {
            line += ", and its messages and its context growing by " + std::to_string(*bytes) +
                    " bytes more (" + std::to_string(grows) + " of them in its context)";
        }
        line += " would pass the " + std::to_string(kMostBytesWithoutQuestion) +
                " bytes a conversation writes without a question";
    }
    return "its bot " + pf::quotedExcerpt(conversation.botUuid()) + " " + line +
           ", going round at the node " + pf::quotedExcerpt(nodeId);
}

std::string OVWorkflowManager::withoutQuestionLine(const OVChatConversation& conversation,
                                                   const std::string& nodeId, const WithoutQuestion& done,
                                                   std::optional<std::size_t> bytes, bool tooMany,
                                                   std::size_t grown, std::size_t grows) {
    return "The conversation " + pf::quotedExcerpt(conversation.id()) + " is stopped: " +
           withoutQuestionCounts(conversation, nodeId, done, bytes, tooMany, grown, grows, false) +
           ". Its messages are kept; a bot that asks something on the way plays it again "
           "(OVManager::restartChatConversation()).";
}

void OVWorkflowManager::refuseWithoutQuestion(pf::Store& store, const OVChatConversation& conversation,
                                              const std::string& nodeId, const WithoutQuestion& done,
                                              std::optional<std::size_t> bytes, bool tooMany,
                                              std::size_t grown, std::size_t grows) {
    if (!OVJSONSerializer::isImporting()) {
        store.failWrite(
            pf::Error{kWithoutQuestionErrorDomain, 1,
                      withoutQuestionLine(conversation, nodeId, done, bytes, tooMany, grown, grows)});
        return;
    }
    // An import stops no conversation and keeps nothing: the document is refused whole.
    store.failWrite(
        pf::Error{OVJSONSerializer::kImportRefusedErrorDomain, 1,
                  "the conversation " + pf::quotedExcerpt(conversation.id()) +
                      " passes a bound on what a conversation stores without a question: " +
                      withoutQuestionCounts(conversation, nodeId, done, bytes, tooMany, grown, grows, true) +
                      (tooMany ? ", and one more: a conversation stores at most " +
                                     std::to_string(kMostMessagesWithoutQuestion) +
                                     " bot messages and hand-overs in a row without a question"
                               : "") +
                      ". Nothing of the document is stored"});
}

std::optional<std::size_t> OVWorkflowManager::CommitCounts::bytesOf(const std::string& chatMessageId) const {
    if (auto it = counted.find(chatMessageId); it != counted.end()) {
        return it->second;
    }
    const WithoutQuestion* base = read ? &*read : kept;
    if (anew || !base) {
        return std::nullopt;
    }
    auto it = base->bytesByMessage.find(chatMessageId);
    return it != base->bytesByMessage.end() ? std::optional<std::size_t>(it->second) : std::nullopt;
}

void OVWorkflowManager::CommitCounts::beginAnew(std::size_t context) {
    anew = true;
    counted.clear();
    totals = Totals{};
    totals.context = context;
    totals.contextFrom = context;
    handOvers = 0;
}

void OVWorkflowManager::checkCommit(pf::Store& store, const std::vector<pf::StoreChange>& changes) {
    m_commitCounts.clear();
    const pf::RecordType& messageType = OVChatMessage::declaredType();
    const pf::RecordType& conversationType = OVChatConversation::declaredType();
    // The conversations the commit stores, or whose messages it stores, in the order it first
    // touched them, each with its own change and those of its messages. One pass over the
    // changes: the check costs what the commit stores.
    struct Touched {
        std::shared_ptr<pf::RecordData> conversation;
        const pf::StoreChange* own = nullptr;
        std::vector<const pf::StoreChange*> messages;
    };
    std::vector<Touched> touched;
    std::unordered_map<const pf::RecordData*, std::size_t> touchedAt;
    auto touch = [&](pf::RecordData& conversation) -> Touched& {
        auto [it, added] = touchedAt.try_emplace(&conversation, touched.size());
        if (added) {
            touched.push_back({conversation.shared_from_this()});
        }
        return touched[it->second];
    };
    CommitChanges changed;
    changed.reserve(changes.size());
    for (const pf::StoreChange& change : changes) {
        const std::shared_ptr<pf::RecordData>& data = change.record->data();
        changed.emplace(data.get(), &change);
        const pf::RecordType& type = change.record->recordType();
        if (&type == &conversationType) {
            touch(*data).own = &change;
        } else if (&type == &messageType) {
            // The conversation whose list holds the message.
            const pf::RecordOwners& owners = data->owners;
            for (std::size_t i = 0; i < owners.size(); ++i) {
                pf::RecordData* owner = owners[i].owner;
                if (owner && owner->type == &conversationType &&
                    owner->state == pf::RecordData::State::Managed) {
                    touch(*owner).messages.push_back(&change);
                    break;
                }
            }
        }
    }
    m_commitCounts.reserve(touched.size());
    for (const Touched& conversation : touched) {
        const auto handle = std::static_pointer_cast<OVChatConversation>(
            conversationType.makeHandle(conversation.conversation));
        if (!checkConversationCommit(store, *handle, conversation.own, conversation.messages, changed)) {
            return;
        }
    }
}

bool OVWorkflowManager::checkConversationCommit(pf::Store& store, const OVChatConversation& conversation,
                                                const pf::StoreChange* own,
                                                const std::vector<const pf::StoreChange*>& messageChanges,
                                                const CommitChanges& changes) {
    const std::string id = conversation.id();
    // A commit that changes, in their places, only questions and answers of a conversation
    // whose counts are not kept changes no count (the start-up repair dates every waiting
    // question again).
    if (!own && !m_messagesWithoutQuestion.contains(id) &&
        std::all_of(messageChanges.begin(), messageChanges.end(), [](const pf::StoreChange* change) {
            return beginsCountAnew(static_cast<const OVChatMessage&>(*change->record));
        })) {
        return true;
    }
    const auto list = conversation.messages();
    const std::size_t count = list.count();
    // The first messages of the list that the commit left in their places (all of them when it
    // changed no place), and whether they are every message the list held before.
    std::size_t kept = count;
    bool keptAll = true;
    if (own) {
        for (const pf::StoreChange::ListChange& changed : own->lists) {
            if (changed.field == OVChatConversation::kMessages) {
                kept = std::min(changed.kept, count);
                keptAll = changed.kept >= changed.sizeBefore;
            }
        }
    }
    // The counts of the run that ends before the message at `kept`: those kept when they are of
    // the same run, else read from the store. A conversation the commit stores anew counts from
    // nothing, and its context from what it holds.
    CommitCounts& counts = m_commitCounts.emplace_back();
    counts.chatConversationId = id;
    auto stored = m_messagesWithoutQuestion.find(id);
    if (own && own->inserted) {
        kept = 0;
        WithoutQuestion fresh;
        fresh.context = contextBytesOf(conversation);
        fresh.contextFrom = fresh.context;
        counts.read = std::move(fresh);
    } else if (keptAll && stored != m_messagesWithoutQuestion.end()) {
        counts.kept = &stored->second;
    } else {
        counts.read = countsFromStore(conversation, &changes, kept);
        if (stored != m_messagesWithoutQuestion.end()) {
            counts.read->handOvers = stored->second.handOvers;
        }
    }
    const WithoutQuestion& base = counts.read ? *counts.read : *counts.kept;
    counts.totals = base;
    counts.handOvers = base.handOvers;
    // What the conversation has stored before the commit.
    const Totals before = counts.totals;

    // The messages the commit puts in the list from `kept` on; those it changes before them
    // stay where they were.
    std::unordered_set<const pf::RecordData*> placed;
    if (kept < count && !messageChanges.empty()) {
        placed.reserve(count - kept);
        for (std::size_t i = kept; i < count; ++i) {
            placed.insert(list.at(i)->data().get());
        }
    }
    auto inKeptPart = [&](const pf::StoreChange& change) {
        return !placed.contains(change.record->data().get());
    };
    // A message of the run that now asks something, or answers, ends the run there: the run is
    // read again, up to the end of the kept part, with the context counted as before.
    for (const pf::StoreChange* change : messageChanges) {
        const auto& message = static_cast<const OVChatMessage&>(*change->record);
        if (inKeptPart(*change) && beginsCountAnew(message) && counts.bytesOf(message.id())) {
            WithoutQuestion read = countsFromStore(conversation, &changes, kept);
            if (read.messages > 0) {
                read.context = counts.totals.context;
                read.contextFrom = counts.totals.contextFrom;
            }
            counts.kept = nullptr;
            counts.read = std::move(read);
            counts.totals = *counts.read;
            counts.handOvers = 0;
            break;
        }
    }
    // The count and the bound for one bot message of the run, of `bytes` bytes, that counted
    // `was` bytes before the commit (none when it was not in the run).
    auto countInRun = [&](const OVChatMessage& message, std::size_t bytes, std::optional<std::size_t> was) {
        std::size_t messages = counts.totals.messages;
        std::size_t storedBytes = counts.totals.bytes;
        if (was) {
            --messages;
            storedBytes -= *was;
        }
        const std::size_t grown = counts.totals.grownBy(counts.totals.context);
        const bool tooMany = !was && messages + counts.handOvers >= kMostMessagesWithoutQuestion;
        const bool grows = !was || bytes > *was;
        if (tooMany || (grows && storedBytes + grown + bytes > kMostBytesWithoutQuestion)) {
            WithoutQuestion done;
            done.messages = messages;
            done.bytes = storedBytes;
            done.handOvers = counts.handOvers;
            refuseWithoutQuestion(store, conversation, message.nodeId().value_or(""), done, bytes, tooMany,
                                  grown);
            return false;
        }
        counts.totals.messages = messages + 1;
        counts.totals.bytes = storedBytes + bytes;
        counts.counted[message.id()] = bytes;
        return true;
    };
    // The messages of the run that the commit changes in their places count with their new
    // size; those from before the run are left out.
    for (const pf::StoreChange* change : messageChanges) {
        const auto& message = static_cast<const OVChatMessage&>(*change->record);
        if (!inKeptPart(*change) || beginsCountAnew(message)) {
            continue;
        }
        if (auto was = counts.bytesOf(message.id()); was && !countInRun(message, change->bytesAfter, was)) {
            return false;
        }
    }
    // Then the messages it puts in the list, in the list's order: a question or an answer
    // among them begins the count anew for those after it, from the context as the commit
    // leaves it.
    for (std::size_t i = kept; i < count; ++i) {
        const auto message = list.at(i);
        if (beginsCountAnew(*message)) {
            counts.beginAnew(contextBytesOf(conversation));
            continue;
        }
        auto change = changes.find(message->data().get());
        const std::size_t bytes =
            change != changes.end() ? change->second->bytesAfter : storedBytesOf(*message);
        if (!countInRun(*message, bytes, counts.bytesOf(message->id()))) {
            return false;
        }
    }
    // The conversation's own record: what its context grows by in a run of bot messages counts
    // with the messages (the context a host's task merges into it). While the last message is
    // a question or an answer, nothing is counted: the count begins from the context as the
    // commit leaves it.
    if (!own) {
        return true;
    }
    const std::size_t context = contextBytesOf(conversation);
    const auto last = count > 0 ? list.at(count - 1) : nullptr;
    if (own->inserted || !last || beginsCountAnew(*last)) {
        counts.totals.context = context;
        counts.totals.contextFrom = context;
        return true;
    }
    const std::size_t grown = counts.totals.grownBy(counts.totals.context);
    const std::size_t grownAfter = counts.totals.grownBy(context);
    if (grownAfter > grown && counts.totals.bytes + grownAfter > kMostBytesWithoutQuestion) {
        // The line gives what is stored, and what the commit would add to it (its messages'
        // growth too, when the commit changes them as well).
        WithoutQuestion done;
        done.messages = before.messages;
        done.bytes = before.bytes;
        done.handOvers = counts.handOvers;
        const std::size_t added =
            grownAfter - grown +
            (counts.totals.bytes > before.bytes ? counts.totals.bytes - before.bytes : 0);
        refuseWithoutQuestion(store, conversation, last->nodeId().value_or(""), done, added, false, grown,
                              grownAfter - grown);
        return false;
    }
    counts.totals.context = context;
    return true;
}

void OVWorkflowManager::commitDone(bool written) {
    // The counts take what the commit stored; a commit that was not written leaves them as
    // they were.
    if (written) {
        for (CommitCounts& pending : m_commitCounts) {
            WithoutQuestion& counts = m_messagesWithoutQuestion[pending.chatConversationId];
            if (pending.read) {
                counts = std::move(*pending.read);
            }
            if (pending.anew) {
                counts.bytesByMessage = std::move(pending.counted);
            } else {
                for (auto& [messageId, bytes] : pending.counted) {
                    counts.bytesByMessage[messageId] = bytes;
                }
            }
            static_cast<Totals&>(counts) = pending.totals;
            counts.handOvers = pending.handOvers;
        }
    }
    m_commitCounts.clear();
}

bool OVWorkflowManager::mayHandOverWithoutQuestion(const OVChatConversation& conversation,
                                                   const OVWMNode& node) {
    const WithoutQuestion& counts = withoutQuestion(conversation);
    if (counts.messages + counts.handOvers < kMostMessagesWithoutQuestion) {
        return true;
    }
    ov::logUngated(pf::LogLevel::Error,
                   withoutQuestionLine(conversation, node.id.value_or(""), counts, std::nullopt, true,
                                       counts.grownBy(counts.context)));
    stopBot(conversation.id());
    return false;
}

void OVWorkflowManager::handOverStored(const std::string& chatConversationId) {
    if (auto it = m_messagesWithoutQuestion.find(chatConversationId); it != m_messagesWithoutQuestion.end()) {
        ++it->second.handOvers;
    }
}

void OVWorkflowManager::stopWithoutQuestion(const std::string& chatConversationId, const pf::Error& error) {
    ov::logUngated(pf::LogLevel::Error, error.localizedDescription);
    auto store = ov::WorkflowManager();
    auto conversation = store->object<OVChatConversation>(chatConversationId);
    if (!conversation || conversation->isInvalidated()) {
        return;
    }
    endBotStart(chatConversationId);
    // A message whose content was refused stays as it was stored, and shows as failed rather
    // than typing for ever.
    auto last = conversation->messages().last();
    const bool typing = last && last->status() == ov::rawValue(ChatMessageStatusConstants::typing);
    writeSucceeded(store->write([&] {
        if (typing) {
            last->setStatus(std::string(ov::rawValue(ChatMessageStatusConstants::error)));
        }
        ov::engine::setBotRunning(*store, conversation, false);
    }),
                   "bot stopped", chatConversationId);
}

void OVWorkflowManager::checkAllChatConversationsForANeededLastMessageProcessing() {
    chatConversationsModificationReceived(repairConversationsLeftHalfProcessed());
}

std::vector<std::string> OVWorkflowManager::repairConversationsLeftHalfProcessed() {
    ov::logDebug("checkAllChatConversationsForANeededLastMessageProcessing()", __FILE__, __LINE__);
    ov::logInfo("Preparing existing conversations for Workflow manager start.");
    auto store = ov::WorkflowManager();
    auto conversations = store->objects<OVChatConversation>().toVector();
    std::vector<std::string> ids;
    ids.reserve(conversations.size());
    // The bot messages waiting for an answer are repaired together in one write after the
    // scan: observers see the same records and, as every commit before their next turn is
    // delivered as one change set, the same notifications.
    struct Waiting {
        std::shared_ptr<OVChatMessage> message;
        bool dynamic = false;  // its choice's options come from the host
        bool asksHostAgain = false;
    };
    std::vector<Waiting> waiting;
    for (const auto& conversation : conversations) {
        ids.push_back(conversation->id());
        auto messages = conversation->messages();
        auto last = messages.last();
        if (!last) {
            continue;
        }
        undoHalfDoneStep(*conversation);
        if (last->nodeId() && !last->isInvalidated()) {
            auto choice = last->inputChoice();
            const bool dynamic = choice && choice->isWithDynamicOptions();
            const bool asksHostAgain = dynamic && waitsForHostOptions(*conversation, *last, *choice);
            waiting.push_back({std::move(last), dynamic, asksHostAgain});
        }
    }
    if (!waiting.empty()) {
        reportWriteFailure(store->write([&] {
            for (const auto& [last, dynamic, asksHostAgain] : waiting) {
                if (asksHostAgain) {
                    // A new typing phase asks the host for the options again.
                    last->setStatus(std::string(ov::rawValue(ChatMessageStatusConstants::typing)));
                } else if (!dynamic && last->status() != kSent) {
                    last->setStatus(std::string(kSent));
                }
                last->setUpdatedAt(pf::Date::now());
                store->add(last, true);
            }
        }),
                           "repair waiting messages");
    }
    return ids;
}

bool OVWorkflowManager::undoHalfDoneStep(const OVChatConversation& conversation) {
    const std::string id = conversation.id();
    auto messages = conversation.messages();
    auto last = messages.last();
    if (!last) {
        return true;
    }
    if (last->nodeId()) {
        // A bot message that asks nothing is marked treated just before the engine moves on
        // from it; when the bot still runs, the next message was never stored (the process
        // ended during its pause or a hand-over's bot check, or its write failed), and the
        // flow goes on from that message again.
        if (conversation.botRunning() && !conversation.startNewBot() && !last->doesContainAChatInput() &&
            last->isTreatedByServer()) {
            return writeSucceeded(last->setTreatedByServer(false), "repair interrupted flow", id);
        }
        return true;
    }
    // A user's answer, and the question before it, are handled again from the start: saving
    // the answer again gives the same context, and the next message is written once.
    if (!last->answeredValue()) {
        return true;
    }
    if (!writeSucceeded(last->setTreatedByServer(false), "repair answer", id)) {
        return false;
    }
    return messages.count() < 2 ||
           writeSucceeded(messages.at(messages.count() - 2)->setTreatedByServer(false), "repair question",
                          id);
}

void OVWorkflowManager::goToNextNode(const BotPtr& bot, const std::string& chatConversationId,
                                     const std::optional<std::string>& lastMessageNodeId) {
    auto store = ov::WorkflowManager();
    auto conversation = store->object<OVChatConversation>(chatConversationId);
    if (!conversation || !bot) {
        return;
    }
    const OVWMNode* node = bot->getNode(lastMessageNodeId);
    if (!node) {
        if (lastMessageNodeId) {
            // The conversation's bot changed under it: a build that kept the id of the build the
            // conversation was played on, without the node it stands at. It cannot go on.
            ov::logUngated(pf::LogLevel::Error, lostNodeLine(chatConversationId, *lastMessageNodeId, *bot));
        }
        return;
    }
    const pf::Object context = conversation->botContextValue();
    const std::string id = conversation->id();
    node->calculateNextMessageNode(*bot, context, [&](const OVWMNode* next) {
        if (!next) {
            ov::logInfo("No more next nodes. Will check for a next bot.");
            startNextBotIfAny(*node, id);
        } else if (next->messageId) {
            ov::logInfo("Next node found.");
            OVMessageManager::generateNextChatbotMessage(*next, id, bot);
        } else {
            ov::logInfo("No more next nodes. Will check for a next bot.");
            startNextBotIfAny(*next, id);
        }
    });
}

std::string OVWorkflowManager::lostNodeLine(const std::string& chatConversationId, const std::string& nodeId,
                                            const OVWMBot& bot) {
    return "The conversation " + pf::quotedExcerpt(chatConversationId) + " stands at the node " +
           pf::quotedExcerpt(nodeId) + ", which build " + std::to_string(bot.build.value_or(0)) +
           " of the bot " + pf::quotedExcerpt(bot.uuid.value_or("")) + " (id " +
           pf::quotedExcerpt(bot.id.value_or("")) +
           ") does not have: it cannot go on. Restart it with OVManager::restartChatConversation(); so that "
           "a "
           "new build does not take over the conversations of an older one, give each build an id of its own "
           "(\"<uuid>-<build>\") or keep the ids of its nodes.";
}

void OVWorkflowManager::reportLostNodeOnce(const std::string& chatConversationId, const std::string& nodeId,
                                           const OVWMBot& bot) {
    if (m_lostNodesReported.insert(chatConversationId).second) {
        ov::logUngated(pf::LogLevel::Error, lostNodeLine(chatConversationId, nodeId, bot));
    }
}

void OVWorkflowManager::stopBot(const std::string& chatConversationId) {
    auto store = ov::WorkflowManager();
    auto conversation = store->object<OVChatConversation>(chatConversationId);
    if (!conversation || conversation->isInvalidated()) {
        return;
    }
    endBotStart(chatConversationId);
    writeSucceeded(store->write([&] { ov::engine::setBotRunning(*store, conversation, false); }),
                   "bot stopped", chatConversationId);
}

void OVWorkflowManager::startNextBotIfAny(const OVWMNode& node, const std::string& chatConversationId) {
    auto store = ov::WorkflowManager();
    auto conversation = store->object<OVChatConversation>(chatConversationId);
    if (!conversation) {
        return;
    }
    if (!node.nextBotUuid) {
        ov::logInfo("No more next bot. Nothing to do.");
        stopBot(chatConversationId);
        return;
    }
    if (!mayHandOverWithoutQuestion(*conversation, node)) {
        return;
    }
    const std::string nextBotUuid = *node.nextBotUuid;
    const std::uint64_t generation = conversationGeneration(chatConversationId);
    OVManager::shared()->checkBotExistence(
        nextBotUuid, [chatConversationId, nextBotUuid, generation](std::optional<pf::Error> error) {
            if (error) {
                pf::trace("An error occurred.", pf::LogLevel::Error);
            }
            auto engine = OVWorkflowManager::shared();
            if (!OVBotImportManager::shared()->botForUuid(nextBotUuid)) {
                // Said once per start: every later attempt of this start fails the same way.
                // Nothing in this run takes the conversation up again (only a start goes
                // through the conversations whose flow stopped), so a bot registered or
                // downloaded later in this run gets it at the next start.
                if (engine->m_missingNextBotsReported.insert(nextBotUuid).second) {
                    std::string message = "The conversation " + pf::quotedExcerpt(chatConversationId) +
                                          " cannot be handed over to the next bot " +
                                          pf::quotedExcerpt(nextBotUuid) +
                                          ": the bot library holds no build of it. The hand-over is "
                                          "tried again only at the next start (OVManager::initialize() or "
                                          "start()): register the bot with OVManager::registerBot() before "
                                          "that start, or let its strategy download it then.";
                    if (error) {
                        message += " Its bot check said: " + error->localizedDescription;
                    }
                    ov::logUngated(pf::LogLevel::Error, message);
                }
                return;
            }
            // A conversation cleared, restarted or re-created during the check is not the one
            // that reached its hand-over.
            if (engine->conversationGeneration(chatConversationId) != generation) {
                return;
            }
            auto store = ov::WorkflowManager();
            auto conversation = store->object<OVChatConversation>(chatConversationId);
            if (!conversation || conversation->isInvalidated()) {
                return;
            }
            engine->endBotStart(chatConversationId);
            const bool handedOver = writeSucceeded(store->write([&] {
                conversation->setBotUuid(nextBotUuid);
                conversation->setBotId("");
                conversation->setBotRunning(true);
                conversation->setStartNewBot(true);
                conversation->setUpdatedAt(pf::Date::now());
                store->add(conversation, true);
            }),
                                                   "next bot", chatConversationId);
            if (handedOver) {
                engine->handOverStored(chatConversationId);
            }
        });
}
