/*
 * Turns a conversation's state into an analytics event in two stages. The public sendEvent()
 * gathers plain values from the stored conversation, its last two messages and the bot library;
 * the private one compares them with the first and last events in the event store, works out the
 * durations, then stores and sends. The guards return before the new event is saved, so a skipped
 * message does not become the predecessor of the next one. The clearing of stored dates for a
 * newly started bot comes earlier, ahead of the duplicate and JSON checks.
 */
#include "Merrow/botlib/OVAnalyticsManager.hpp"

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botlib/OVELEvent.hpp"
#include "Merrow/botlib/OVELManager.hpp"
#include "Merrow/botmodel/BotConstants.hpp"
#include "Merrow/botmodel/ChatMessageStatusConstants.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/Trace.hpp"

namespace {

// The part of an id before its first "_" ("welcome_retry_2" → "welcome").
std::optional<std::string> beforeUnderscore(const std::optional<std::string>& id) {
    if (!id) {
        return std::nullopt;
    }
    // Without a "_", find() gives npos and substr() keeps the whole id; an id that starts with "_"
    // gives an empty string, not none.
    return id->substr(0, id->find('_'));
}

std::string abVariant(const OVChatConversation& conversation) {
    const pf::Object context = conversation.botContextValue();
    auto entry = context.find(BotConstants::abTestingOptionKey);
    if (entry == context.end()) {
        return "A";
    }
    const pf::Value* value = entry->second.find("value");
    // "B" needs a value that reads as true; a missing "value" or one that does not read as a
    // boolean counts as "A", like a missing entry.
    return value != nullptr && value->asBool() == std::optional<bool>(true) ? "B" : "A";
}

}  // namespace

std::shared_ptr<OVAnalyticsManager> OVAnalyticsManager::shared() {
    return pf::ServiceContext::current().get<OVAnalyticsManager>();
}

std::shared_ptr<OVChatMessage> OVAnalyticsManager::getPreviousMessage(
    const OVChatConversation& conversation) const {
    auto messages = conversation.messages();
    if (messages.count() < 2) {
        return nullptr;
    }
    return messages.at(messages.count() - 2);
}

bool OVAnalyticsManager::isEnabled() const {
    return m_enabled && !OVBotServerSettings::shared()->eventLogUrl().empty();
}

void OVAnalyticsManager::reportStartupState() const {
    // The switch is tested first, so when the address is missing as well, only the switch is
    // named.
    if (!m_enabled) {
        pf::trace("Analytics are off: the host switched them off.");
    } else if (!isEnabled()) {
        pf::trace("Analytics are off: no event-log address is set.");
    }
}

void OVAnalyticsManager::sendEvent(const std::string& conversationId) {
    if (!isEnabled()) {
        return;
    }
    auto conversation = ov::WorkflowManager()->object<OVChatConversation>(conversationId);
    if (!conversation) {
        ov::logDebug("No analytics event: the conversation " + pf::excerpt(conversationId) +
                     " is not stored.");
        return;
    }
    auto last = conversation->messages().last();
    if (!last || last->status() != ov::rawValue(ChatMessageStatusConstants::sent)) {
        return;
    }
    // This is the highest build the library lists for the uuid, which may differ from the build
    // the conversation is pinned to by its botId().
    auto bot = OVBotImportManager::shared()->botForUuid(conversation->botUuid());
    if (!bot) {
        return;
    }

    Values values;
    values.messageContent = last->messageContent().logDescription();
    values.messageId = last->id();
    values.isFinished = last->endType().has_value();
    values.nodeId = beforeUnderscore(last->nodeId());
    values.localizedStringId = beforeUnderscore(last->localizedStringId());
    if (auto previous = getPreviousMessage(*conversation)) {
        if (last->answeredValue()) {
            values.answerType = previous->inputType();
        }
        // The mask depends on the question's note alone, whether or not the last message has an
        // answered value. It overwrites the content set above, so it must come after it.
        if (!previous->gdpr().value_or("").empty()) {
            values.messageContent = kMaskedContent;
        }
    }
    values.botUuid = bot->uuid.value_or("");
    values.botBuild = bot->build.value_or(0);
    values.botMajorVersion = bot->majorVersion.value_or(0);
    values.conversationId = conversation->id();
    values.abTesting = abVariant(*conversation);
    values.startingNewBot = conversation->startNewBot();
    sendEvent(values);
}

void OVAnalyticsManager::sendEvent(const Values& values) {
    OVELEvent event(values.botUuid, values.botBuild, values.botMajorVersion, values.conversationId,
                    values.abTesting, values.messageId, values.nodeId);
    event.isFinished = values.isFinished;

    // Both look-ups must come before the saves at the end, or this event could be found as its own
    // predecessor.
    std::optional<OVELEvent> first = event.findFirst();
    std::optional<OVELEvent> previous = event.findLast();
    // Only the dates go: the previous event still supplies fromMessageId and the duplicate check,
    // while both durations stay unset and this event becomes the new first one below.
    if (values.startingNewBot) {
        if (first) {
            first->removeEventDate();
            first->saveAsFirst();
        }
        if (previous) {
            previous->removeEventDate();
            previous->saveAsLast();
        }
    }

    event.fromMessageId = previous ? previous->toMessageId : std::nullopt;
    event.toMessageId = values.messageId;
    event.toMessageContent = values.messageContent;
    event.toMessageLocalizedStringId = values.localizedStringId;
    event.answerType = values.answerType;
    // One clock reading serves the event's date and both durations: with the first event at 100 s,
    // the previous at 130 s and now at 142 s, they are 42 and 12 seconds.
    const pf::Date now = pf::Date::now();
    event.eventDate = now;

    if (previous) {
        if (previous->toMessageId == event.toMessageId) {
            ov::logError("New analytics event is the same as the previous one, so it will be ignored.");
            return;
        }
        if (previous->eventDate) {
            event.durationElpasedSinceLastMessage = now.timeIntervalSince(*previous->eventDate);
        }
    }
    if (first && first->eventDate) {
        event.durationElapsedSinceBeginning = now.timeIntervalSince(*first->eventDate);
    }
    // An id the host gave or the store held that is not UTF-8 cannot be written as JSON: the
    // event is neither stored nor sent, and the conversation goes on. The event store cannot
    // tell the same message again, so the dropped one is remembered here to say it once.
    if (auto written = pf::writeJson(event.encode()); !written.ok()) {
        // Only the latest dropped message of a conversation is held: m1 is traced, m1 again is
        // silent, m2 is traced and replaces m1.
        auto [dropped, added] = m_droppedLast.try_emplace(values.conversationId, values.messageId);
        if (!added && dropped->second == values.messageId) {
            return;
        }
        dropped->second = values.messageId;
        pf::trace("The analytics event of the message " + pf::quotedExcerpt(values.messageId) +
                      " of the conversation " + pf::quotedExcerpt(values.conversationId) +
                      " was not sent: " + written.error().localizedDescription + ".",
                  pf::LogLevel::Error);
        return;
    }
    // A dated first event is kept, so later durations go on counting from it.
    if (!first || !first->eventDate) {
        event.saveAsFirst();
    }
    event.saveAsLast();
    OVELManager::sendObject(event);
}
