// The analytics builder: turns each change of a conversation into at most one analytics
// event and hands it to the event-log sender.
//
// The engine calls sendEvent(conversationId) for every conversation the store reports as
// inserted or modified. An event describes the conversation's last message once it is "sent":
// the message it moved to, the message of the previous event, the question's input kind,
// whether the bot ended, and the seconds since the first and the previous event of the same
// context (kept in the event store of OVELEvent). The answer to a question that carries a
// privacy note is sent masked. The same last message twice gives one event and an error log
// line. An event that cannot be written as JSON (an id the host gave or the store held that is
// not UTF-8) is neither stored nor sent, with one error trace line per message naming the
// message and the conversation. The bot fields come from the newest build of the conversation's bot uuid in
// the bot library. Sending is fire-and-forget.
//
// Analytics are on only while an event-log address is set (OVBotServerSettings) and the host
// has not switched them off; while they are off, nothing is built, stored, sent or printed.
//
// One instance per service context (`shared()`), whose state is the host's switch and, per
// conversation whose event was dropped, the message it was dropped for; main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class OVChatConversation;
class OVChatMessage;

class OVAnalyticsManager {
public:
    // The ten bullets that stand for an answer under a privacy note.
    static constexpr const char* kMaskedContent =
        "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";

    static std::shared_ptr<OVAnalyticsManager> shared();

    virtual ~OVAnalyticsManager() = default;

    // The host's switch (on by default); off keeps analytics off even with an address.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // True when the switch is on and an event-log address is set.
    bool isEnabled() const;
    // Writes one debug trace line when analytics are off, saying why; the engine calls it at
    // each start.
    void reportStartupState() const;

    // Builds, stores and sends the event of the conversation's current state, or nothing. A
    // conversation that is not stored (any more) is skipped with a debug log line.
    virtual void sendEvent(const std::string& conversationId);
    // The message before the last one; null when the conversation holds fewer than two.
    virtual std::shared_ptr<OVChatMessage> getPreviousMessage(const OVChatConversation& conversation) const;

private:
    struct Values {
        std::string botUuid;
        std::int64_t botBuild = 0;
        std::int64_t botMajorVersion = 0;
        std::string conversationId;
        std::string abTesting;
        std::string messageId;
        std::string messageContent;
        std::optional<std::string> localizedStringId;
        std::optional<std::string> answerType;
        bool isFinished = false;
        std::optional<std::string> nodeId;
        bool startingNewBot = false;
    };
    // De-duplicates, works out the durations, updates the event store and sends.
    void sendEvent(const Values& values);

    bool m_enabled = true;
    // Conversation id → the message whose event was last dropped as unwritable.
    std::map<std::string, std::string> m_droppedLast;
};
