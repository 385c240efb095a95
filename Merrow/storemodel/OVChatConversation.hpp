// One conversation between the user and a bot: the meeting point of the engine and the
// conversation screen.
//
// The engine observes conversations and plays the bot of `botUuid` on them; the screen
// observes one conversation's `messages`. A conversation counts as changed when its fields
// change, when a message joins or leaves `messages`, or when a listed message or a record it
// links (its input, the input's options) changes; message status records never count. The
// record also holds the bot context: a JSON object text of context keys to entry objects
// ({"value", "formattedValue", "base64"}), read and merged through the operations below.
//
// Writes of a stored conversation need the caller's write transaction, except
// deleteChatConversationContent() and clear(), which open their own. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Merrow/botmodel/OVContextObject.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "platform/runtime/Result.hpp"
#include "platform/runtime/Value.hpp"
#include "platform/store/List.hpp"
#include "platform/store/Record.hpp"
#include "platform/values/Data.hpp"
#include "platform/values/Date.hpp"

class OVChatConversation : public pf::Record {
public:
    enum Field : std::size_t {
        kId,
        kUpdatedAt,
        kAvatarUrl,
        kBotUuid,
        kLanguageCode,
        kDeleted,
        kBotContext,
        kBotId,
        kDefaultLanguageCode,
        kCurrentNodeId,
        kBotRunning,
        kStartNewBot,
        kIsBeingProcessed,
        kMessages
    };

    static const pf::RecordType& declaredType();

    // A new unmanaged conversation with every default.
    OVChatConversation() : Record(declaredType()) {}
    // A new unmanaged conversation that is to start the bot `botUuid`: the given id (else a
    // fresh one), the device's locale as language, and `initialContext` as its context.
    explicit OVChatConversation(std::string botUuid,
                                std::optional<std::string> chatConversationId = std::nullopt,
                                const std::vector<OVContextObject>& initialContext = {});
    explicit OVChatConversation(pf::RecordHandle handle) : Record(std::move(handle)) {}

    std::string id() const { return stringField(kId); }
    void setId(std::string v) { setStringField(kId, std::move(v)); }
    pf::Date updatedAt() const { return pf::Date(dateField(kUpdatedAt)); }
    void setUpdatedAt(pf::Date v) { setDateField(kUpdatedAt, v.timeIntervalSince1970()); }
    std::string avatarUrl() const { return stringField(kAvatarUrl); }
    void setAvatarUrl(std::string v) { setStringField(kAvatarUrl, std::move(v)); }
    std::string botUuid() const { return stringField(kBotUuid); }
    void setBotUuid(std::string v) { setStringField(kBotUuid, std::move(v)); }
    std::string languageCode() const { return stringField(kLanguageCode); }
    void setLanguageCode(std::string v) { setStringField(kLanguageCode, std::move(v)); }
    bool deleted() const { return boolField(kDeleted); }
    void setDeleted(bool v) { setBoolField(kDeleted, v); }
    std::string botContext() const { return stringField(kBotContext); }
    void setBotContext(std::string v) { setStringField(kBotContext, std::move(v)); }
    std::string botId() const { return stringField(kBotId); }
    void setBotId(std::string v) { setStringField(kBotId, std::move(v)); }
    std::string defaultLanguageCode() const { return stringField(kDefaultLanguageCode); }
    void setDefaultLanguageCode(std::string v) { setStringField(kDefaultLanguageCode, std::move(v)); }
    std::optional<std::string> currentNodeId() const { return optionalStringField(kCurrentNodeId); }
    void setCurrentNodeId(std::optional<std::string> v) {
        setOptionalStringField(kCurrentNodeId, std::move(v));
    }
    bool botRunning() const { return boolField(kBotRunning); }
    void setBotRunning(bool v) { setBoolField(kBotRunning, v); }
    bool startNewBot() const { return boolField(kStartNewBot); }
    void setStartNewBot(bool v) { setBoolField(kStartNewBot, v); }
    bool isBeingProcessed() const { return boolField(kIsBeingProcessed); }
    void setIsBeingProcessed(bool v) { setBoolField(kIsBeingProcessed, v); }
    pf::List<OVChatMessage> messages() const { return listFieldAs<OVChatMessage>(kMessages); }

    // ---- computed (never stored) ----
    // The context parsed from `botContext`; empty when that is not a JSON object.
    pf::Object botContextValue() const;
    // One entry per key of the context.
    std::vector<OVContextObject> botContextObjects() const;
    // The name of the bot of `botUuid`, else "ChatConversation for bot with uuid: <uuid>".
    std::string conversationDescription() const;
    // The messages in list order.
    std::vector<std::shared_ptr<OVChatMessage>> allMessages() const { return messages().toVector(); }

    // ---- operations ----
    // Sets each entry's object under its key (the later of two entries with one key wins);
    // other keys stay. An entry whose value holds a number that is not finite is left out
    // with a warning; when the merged context still cannot be written as JSON, the stored
    // context stays as it was (with a warning).
    void updateContextWith(const std::vector<OVContextObject>& entries);
    // Makes the conversation start `botUuid` from its first node: no pinned build, running,
    // to be started, updated now; the update merges into the context, or with
    // `replaceContext` replaces it while keeping the A/B option's boolean.
    void configureToRunBot(const std::string& botUuid, const std::vector<OVContextObject>& contextUpdate = {},
                           bool replaceContext = false);
    // Deletes every message with its status record, its input record and the input's
    // options, in one write transaction of its own (programming error inside a write). The
    // conversation record itself is untouched.
    pf::Result<void> deleteChatConversationContent() const;
    pf::Result<void> clear() const { return deleteChatConversationContent(); }
    // True as soon as one entry equals none of the context's entries; false for none.
    bool isThereADifferenceInChatConversationFor(const std::vector<OVContextObject>& entries) const;

    // ---- export and import (OVJSONSerializer) ----
    // Stores an export document and gives the stored conversation of its id; the error
    // "The provided data is malformed or is not a chat conversation export data." (code 0, the
    // framework's domain) when nothing was stored.
    static pf::Result<std::shared_ptr<OVChatConversation>> createFrom(const pf::Data& exportedData);
    // The export document of this conversation's id.
    std::optional<pf::Data> export_() const;
    // True when `id` is this conversation's id; failing an exact match, when
    // OVJSONSerializer::idsMatchWithoutExtension pairs them and no stored conversation has
    // exactly `id`.
    bool hasId(std::string_view id) const;
};
