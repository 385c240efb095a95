/*
 * Small free functions that join the workflow engine to analytics, chat input building and the
 * store. Most pass one call on or change a few record fields. The exception is writeSucceeded,
 * which sorts a write's result into four outcomes and tells the shared OVWorkflowManager which one
 * applies. The functions that take a store open and commit no transaction themselves.
 */
#include "Merrow/engine/EngineLinks.hpp"

#include "Merrow/botlib/OVAnalyticsManager.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/engine/OVWorkflowManager.hpp"
#include "Merrow/storemodel/OVChatInputAttachment.hpp"
#include "Merrow/storemodel/OVChatInputOption.hpp"
#include "Merrow/storemodel/OVChatMessageStatus.hpp"

namespace ov::engine {

void sendAnalyticsEvent(const std::string& chatConversationId) {
    OVAnalyticsManager::shared()->sendEvent(chatConversationId);
}

void attachInput(const OVWMInput& input, const std::string& languageCode,
                 const std::string& defaultLanguageCode, OVChatMessage& message, const OVWMBot& bot) {
    ov::addChatInputToChatMessage(input, languageCode, defaultLanguageCode, message, bot);
}

void replaceOptions(OVChatInputChoice& choice, const std::vector<OVInputOption>& options) {
    // The edits go through `list` and nothing is set back on the choice, so options() must return
    // a live list, not a copy.
    auto list = choice.options();
    list.removeAll();
    for (const auto& option : options) {
        list.append(OVChatInputOption::initWithInputOption(option));
    }
}

void reportWriteFailure(const pf::Result<void>& result, std::string_view what) {
    if (!result.ok()) {
        ov::logError(std::string("Store write failed: ") + std::string(what), result.error());
    }
}

// The tests run from specific to general, and the first match decides. An error outside the
// without-question domain for which failsAgain() is false reaches the end: it is logged, a retry
// is requested, and the caller gets false.
bool writeSucceeded(const pf::Result<void>& result, std::string_view what,
                    const std::string& chatConversationId) {
    if (result.ok()) {
        OVWorkflowManager::shared()->writeWentThrough(chatConversationId, what);
        return true;
    }
    if (result.error().domain == OVWorkflowManager::kWithoutQuestionErrorDomain) {
        // Not a fault of the store: the conversation passed its bounds, and stops.
        OVWorkflowManager::shared()->stopWithoutQuestion(chatConversationId, result.error());
        return false;
    }
    if (OVWorkflowManager::failsAgain(result.error())) {
        // Taken up again, it would fail the same way: the conversation waits, said once.
        OVWorkflowManager::shared()->setAsideAfterWriteFailure(chatConversationId, what, result.error());
        return false;
    }
    reportWriteFailure(result, what);
    OVWorkflowManager::shared()->retryAfterWriteFailure(chatConversationId, what, result.error());
    return false;
}

void setTreatedByServer(pf::Store& store, const OVChatMessage& message, bool treated) {
    auto status = message.getChatMessageStatus();
    // An invalidated record can no longer be written, so the mark is dropped silently and the
    // caller is not told.
    if (status->isInvalidated()) {
        return;
    }
    status->setTreatedByServer(treated);
    store.add(status, true);
}

void setBotRunning(pf::Store& store, const std::shared_ptr<OVChatConversation>& conversation, bool running) {
    // The time moves on a stop as well as on a start.
    conversation->setUpdatedAt(pf::Date::now());
    conversation->setBotRunning(running);
    if (conversation->startNewBot()) {
        conversation->setStartNewBot(false);
    }
    store.add(conversation, true);
}

}  // namespace ov::engine
