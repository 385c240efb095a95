// The engine's message state machine, as class operations (never instantiated).
//
// - generateNextChatbotMessage builds a node's bot message (its text variant in the
//   conversation's language with context placeholders filled, its content, the input it asks
//   for, status "typing") and appends it to the conversation after the timing pause.
// - processChatMessageUpdateComingFromTheServer runs the last bot message's phases: while
//   "typing", the typing pause and the host's work for it (dynamic options or an asynchronous
//   task) run together and one write makes it "sent" or "error"; once "sent", a message that
//   asks nothing is marked treated and the engine moves to the next node. A message's typing
//   phase is started once: while it is under way, further dispatches of the message leave it
//   be, so the host is asked once per phase. A retry abandons the phase under way (the host
//   is asked again, a late answer of the abandoned phase is dropped). Only a message whose host
//   work failed or is still awaited is retried; a phase that ends well clears the error
//   message a failed one left.
// - A bot message's filled text holds at most ov::kLongestFilledText bytes: a longer one is cut,
//   with one warning naming the bot, the message and the uncut size.
// - A bot message waiting for its pause is dropped when its conversation was cleared,
//   restarted or created again meanwhile; the append of a bot's first message ends its start.
// - processChatMessageUpdateComingFromTheUser saves the user's answer into the bot context
//   and marks the messages treated in one write, then tells the engine's delegate and moves
//   on, or asks the question again (in the same write) when the answer came while the bot was
//   not running.
// - A step stops at a store write that fails; the engine takes its conversation up again later
//   (OVWorkflowManager::retryAfterWriteFailure), or sets it aside when the write would fail again
//   (OVWorkflowManager::setAsideAfterWriteFailure). A bot message and its processing record are
//   written together when the message is appended.
//
// Main thread; host completions may come on any thread and are carried back to the main loop
// (the first one counts). Records are looked up again after every wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Merrow/botmodel/OVInputOption.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/sdkapi/OVWorkflowManagerAsyncTaskResponse.hpp"
#include "Merrow/storemodel/Forward.hpp"
#include "platform/net/Task.hpp"
#include "platform/runtime/Value.hpp"
#include "platform/store/Store.hpp"

class OVMessageManager {
public:
    using BotPtr = std::shared_ptr<const OVWMBot>;
    // What a task of a typing phase completes with: nothing, the host's options, or the
    // host's answer to an asynchronous task.
    using TaskValue =
        std::optional<std::variant<std::vector<OVInputOption>, OVWorkflowManagerAsyncTaskResponse>>;

    OVMessageManager() = delete;

    static void generateNextChatbotMessage(const OVWMNode& node, const std::string& chatConversationId,
                                           const BotPtr& bot);
    static void processChatMessageUpdateComingFromTheUser(const std::string& chatConversationId,
                                                          const BotPtr& bot);
    static void processChatMessageUpdateComingFromTheServer(const std::string& chatConversationId,
                                                            const BotPtr& bot);
    static void processTypingChatMessage(const std::string& chatConversationId, const BotPtr& bot);
    // Completes empty on the main loop `duration` seconds later; a duration that is not finite
    // never completes (the message keeps typing).
    static pf::Task<TaskValue> dispatchTask(double duration);
    static pf::Task<TaskValue> fetchExternalInputOptionsTask(const std::string& contextKey,
                                                             const std::string& botUuid);
    static pf::Task<TaskValue> runAsyncTaskTask(const std::string& asyncTaskId);
    static void processSentChatMessage(const std::string& chatConversationId, const BotPtr& bot);
    // Why a retry of the message (OVManager::doRetryOnAChatMessageWithAsyncProcess()) cannot
    // run its host work again, or none when it can: the message is a bot message that ends a
    // conversation whose bot plays it, and its host work failed (status "error"), its typing
    // phase waits for the host's answer, or a retry of it is awaited already (the same retry).
    // `chatConversationId` is then the id of the conversation that the message ends.
    static std::optional<std::string> retryRefusal(pf::Store& store, const OVChatMessage& message,
                                                   std::string& chatConversationId);

    // The text with every "<key.value>" replaced by the entry's raw value and every "<key>"
    // by its shown value (its "formattedValue" when that is a text, else the raw value), in
    // one pass over the text: inserted values are never scanned again. A raw value is the
    // entry's "value" when it is a text, its texts joined with ", " when it is an array of
    // texts, else empty. Placeholders of keys the context lacks stay as written.
    static std::string fillPlaceholders(const std::string& text, const pf::Object& botContext);
    // The filled text of fillPlaceholders() cut to its first `limit` bytes at most, on a
    // character boundary, and the size in bytes it has uncut. Costs the text and the values it
    // names once each, however large the uncut text would be.
    struct FilledText {
        std::string text;
        std::size_t fullSize = 0;
        bool cut() const { return text.size() < fullSize; }
    };
    static FilledText fillPlaceholdersWithin(const std::string& text, const pf::Object& botContext,
                                             std::size_t limit);
    // The number of user-perceived characters of the "value" text of a message's content.
    static std::int64_t contentTextLength(const OVChatMessage& message);
};
