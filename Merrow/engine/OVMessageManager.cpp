/*
 * Plays the bot's side of a stored conversation: it writes a bot message as typing, ends the
 * typing once the delay and the host's work are done, and then goes to the next node or waits for
 * the user's answer. The stored status of the last message steers this: typing leads to sent or
 * error, and a sent message without an input moves the conversation on. Host work runs as tasks
 * joined with the typing delay. Work that resumes later holds ids and finds its records again, and
 * checks the engine's conversation generation or typing phase first, so that late results change
 * nothing. An answer's context, its treated marks and a repeated question go into one write, and
 * the host and the engine hear of it only after that write succeeded.
 */
#include "Merrow/engine/OVMessageManager.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

#include "Merrow/botmodel/ChatMessageStatusConstants.hpp"
#include "Merrow/botmodel/MessageConstants.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/botmodel/Placeholders.hpp"
#include "Merrow/botmodel/Stringify.hpp"
#include "Merrow/engine/EngineLinks.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/engine/OVWorkflowManager.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatInputChoice.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/values/Text.hpp"

namespace {

using ov::rawValue;

using ov::engine::writeSucceeded;

// A message keeps its status as text, so both writing and comparing a status go through the raw
// value.
std::string status(ChatMessageStatusConstants s) {
    return std::string(rawValue(s));
}

// The stored conversation and its last message; false when either is missing.
struct ConversationTail {
    std::shared_ptr<OVChatConversation> conversation;
    // Null for a conversation without messages, which makes the whole tail false.
    std::shared_ptr<OVChatMessage> last;
    explicit operator bool() const { return conversation && last; }
};

// Says that a choice whose options come from the host shows with nothing to choose: the host
// has no delegate (never given, or given and released since), or its delegate gave no option.
void warnOfChoiceWithoutOptions(const std::string& chatConversationId, const std::string& inputId,
                                const std::string& contextKey) {
    // A missing delegate is looked at first; only then does it matter whether one was given and
    // released or none was set. A delegate that is there means the host answered without an
    // option.
    const auto manager = OVManager::shared();
    const std::string why = manager->delegate() ? "the host's delegate gave none"
                            : manager->delegateWasReleased()
                                ? "the host's delegate no longer exists (the framework holds it weakly: the "
                                  "host keeps a reference to it for as long as it should answer)"
                                : "no host delegate is set";
    ov::logUngated(
        pf::LogLevel::Warning,
        "The conversation " + pf::quotedExcerpt(chatConversationId) + " asks the question of input " +
            pf::quotedExcerpt(inputId) + " (context key " + pf::quotedExcerpt(contextKey) +
            ") with nothing to choose: its options come from the host, and " + why +
            ". Answer them in OVManagerDelegate::managerFetchExternalInputOptions(), in the delegate "
            "given to OVManager::initialize(), with "
            "OVWorkflowManagerDataSourceResponse::customInputOptions() and at least one option.");
}

// Says that the host's work for a bot message failed, so that the host learns it at once rather
// than from a conversation that waits: what failed, the host's error and how to run it again.
// `asyncTaskId` names the host task; none when it was the host's options of a choice.
void reportFailedHostWork(const std::string& chatConversationId, const std::string& messageId,
                          const std::optional<std::string>& asyncTaskId, const std::string& error) {
    // The wording follows the kind of work, because a retry or a restart acts differently on a
    // task than on a request for options.
    const std::string what = asyncTaskId
                                 ? "The host task " + pf::quotedExcerpt(*asyncTaskId) + " of the message "
                                 : "The host's options for the message ";
    const std::string again = asyncTaskId ? "runs the task again" : "asks the host for the options again";
    const std::string atStart = asyncTaskId
                                    ? "the next start goes on from the message without running the task"
                                    : "the next start asks the host again";
    // The host's error can have any length, so its start is kept, up to 500, and it is closed as a
    // sentence because more text follows it in the line.
    const std::string said = pf::asSentence(pf::excerpt(error, pf::ExcerptKeeps::start, 500));
    // The message's id is given whole, as the string literal that the retry call takes: the
    // call can be pasted as it stands, whatever the id holds.
    const std::string id = pf::quotedPrintable(messageId);
    ov::logUngated(pf::LogLevel::Error, what + id + " of the conversation " +
                                            pf::quotedExcerpt(chatConversationId) + " failed: " + said +
                                            " The message shows as failed and the conversation waits: "
                                            "OVManager::shared()->doRetryOnAChatMessageWithAsyncProcess(" +
                                            id + ") " + again + "; " + atStart + ".");
}

// Looks the conversation up by id on each call, so a phase starts from what the store holds now
// and not from a record kept by an earlier phase.
ConversationTail conversationTail(const std::string& chatConversationId) {
    ConversationTail tail;
    tail.conversation = ov::WorkflowManager()->object<OVChatConversation>(chatConversationId);
    if (tail.conversation) {
        tail.last = tail.conversation->messages().last();
    }
    return tail;
}

// The raw value of a context entry: its "value" text, or its texts joined with ", " when it
// is an array of texts only; else empty.
std::string rawEntryValue(const pf::Value& entry) {
    // For example, {"value": "red"} gives "red", {"value": ["a", "b"]} gives "a, b", and an entry
    // without "value" gives an empty text.
    const pf::Value* value = entry.find("value");
    if (!value) {
        return {};
    }
    if (auto text = value->asString()) {
        return *text;
    }
    if (const auto* array = value->asArray()) {
        std::string joined;
        for (std::size_t i = 0; i < array->size(); ++i) {
            auto text = (*array)[i].asString();
            if (!text) {
                // One element that is no text empties the whole result: ["a", 3] gives "" and not
                // "a".
                return {};
            }
            if (i > 0) {
                joined += ", ";
            }
            joined += *text;
        }
        return joined;
    }
    return {};
}

// Prefers the entry's "formattedValue" and falls back to the raw value when that is absent or is
// no text. An empty "formattedValue" is still a text and is used as it is.
std::string shownEntryValue(const pf::Value& entry) {
    if (const pf::Value* formatted = entry.find("formattedValue")) {
        if (auto text = formatted->asString()) {
            return *text;
        }
    }
    return rawEntryValue(entry);
}

// The completion of one host request: the first call completes the task, wherever it comes
// from; later calls are ignored.
template <class Response, class Map>
auto completionFor(pf::TaskCompletionSource<OVMessageManager::TaskValue> source, Map map) {
    // The lambda keeps its own copy of the source, through which the task that the caller already
    // returned is completed, however late the host answers.
    return [source, map](Response response) mutable { map(source, std::move(response)); };
}

// The messages at the end of the conversation that are not yet treated, newest first. The
// engine handles a conversation's messages in order and an answer marks every message before
// it, so the messages before the newest treated one are treated too: the scan stops there
// and costs what the answer added, not the length of the conversation.
std::vector<std::shared_ptr<OVChatMessage>> untreatedTail(const pf::Store& store,
                                                          const pf::List<OVChatMessage>& messages) {
    std::vector<std::shared_ptr<OVChatMessage>> untreated;
    // The index is tested before it is lowered, so the unsigned counter stops at 0 without
    // wrapping: a count of 3 visits 2, 1 and 0, and an empty list visits nothing.
    for (std::size_t i = messages.count(); i-- > 0;) {
        auto message = messages.at(i);
        if (message->isInvalidated()) {
            continue;
        }
        // With the marks treated, treated, open, open from oldest to newest, the result is the
        // last two messages, the newest first.
        if (message->isTreatedByServer(store)) {
            break;
        }
        untreated.push_back(std::move(message));
    }
    return untreated;
}

}  // namespace

// ---- generation ----

std::string OVMessageManager::fillPlaceholders(const std::string& text, const pf::Object& botContext) {
    // With npos as the limit no piece is too long for the room left, so the text is not cut.
    return fillPlaceholdersWithin(text, botContext, std::string::npos).text;
}

// Walks the text piece by piece and appends literal parts and placeholder values through one
// function, so that the limit and the full size cover both. With a limit of 5, the pieces "abc"
// and "defg" give the text "abcde" and a full size of 7.
OVMessageManager::FilledText OVMessageManager::fillPlaceholdersWithin(const std::string& text,
                                                                      const pf::Object& botContext,
                                                                      std::size_t limit) {
    FilledText filled;
    filled.text.reserve(std::min(text.size(), limit));
    bool full = false;
    // Appends as much of `piece` as the limit leaves room for; once a piece is cut nothing
    // more is appended, but every piece still counts in the full size.
    auto append = [&](std::string_view piece) {
        // Counted before the check for a full text, since the caller's warning tells how long the
        // uncut text would have been.
        filled.fullSize += piece.size();
        if (full) {
            // Reports true although nothing is appended, so that the walk goes on and the
            // remaining pieces are counted.
            return true;
        }
        // Cannot wrap below zero: a piece is appended whole only when it fits, and a cut one is a
        // prefix of at most `room` bytes, so the text stays within the limit.
        const std::size_t room = limit - filled.text.size();
        if (piece.size() <= room) {
            filled.text.append(piece);
        } else {
            // Each piece is whole UTF-8 text, so a character boundary of the piece is one of
            // the filled text too.
            filled.text.append(ov::utf8Prefix(piece, room));
            // Needed even when room is left: if a two-byte character did not fit into the last
            // byte, a later one-byte piece would, and the text would go on after a gap.
            full = true;
        }
        return true;
    };
    // The value of each placeholder name met, built once however often the text names it.
    std::unordered_map<std::string_view, std::optional<std::string>> values;
    // The map's keys are views and not copies, so the characters of a name must stay in place
    // until the walk is over.
    auto valueOf = [&](std::string_view name) -> const std::optional<std::string>& {
        // A name seen for the first time gets an empty optional, which stays empty when the
        // context has no key for it. Later uses of the name take the stored result, whether it is
        // a value or empty.
        auto [it, inserted] = values.try_emplace(name);
        if (!inserted) {
            return it->second;
        }
        // The reading tells which context key the name stands for and whether its raw or its shown
        // value is wanted; the callback lets that choice depend on the keys the context holds.
        const auto reading = ov::placeholderReading(
            name, [&](std::string_view key) { return botContext.find(key) != botContext.end(); });
        if (reading) {
            // The result of find() is used without a check, which relies on the reading naming a
            // key that the callback above confirmed.
            const pf::Value& entry = botContext.find(reading->key)->second;
            it->second =
                reading->value == ov::PlaceholderValue::raw ? rawEntryValue(entry) : shownEntryValue(entry);
        }
        return it->second;
    };
    ov::forEachTextPiece(text, append, [&](std::string_view name) {
        // An empty optional differs from an empty value: a key whose entry holds no usable text
        // replaces its placeholder with nothing, while an unknown key leaves the placeholder
        // visible.
        if (const auto& value = valueOf(name)) {
            return append(*value);
        }
        // A placeholder of a key the context lacks stays as written.
        append("<");
        append(name);
        return append(">");
    });
    return filled;
}

// Builds the whole message at once, with its text filled from the context as it is now, and stores
// it only after the pause. A context change during the pause therefore does not alter the text.
// Without a stored conversation or a bot nothing is written.
void OVMessageManager::generateNextChatbotMessage(const OVWMNode& node, const std::string& chatConversationId,
                                                  const BotPtr& bot) {
    ov::logDebug("generateNextChatbotMessage(node:chatConversationId:bot:)", __FILE__, __LINE__);
    auto store = ov::WorkflowManager();
    auto conversation = store->object<OVChatConversation>(chatConversationId);
    if (!conversation || !bot) {
        return;
    }
    // Either may be null. A node without a message definition still gives a message, only without
    // content and animations, and one without an input gives a message that the sent phase passes
    // over.
    const OVWMMessage* definition = bot->getMessage(node.messageId);
    const OVWMInput* input = bot->getInput(node.inputId);

    // Until the write after the pause this record belongs to no conversation; if the delayed step
    // gives up, it goes away with the lambda.
    auto message = std::make_shared<OVChatMessage>();
    message->setId(ov::idForClassName(*store, OVChatMessage::declaredType()));
    message->setIsFromServer(true);
    const pf::Date now = pf::Date::now();
    message->setUpdatedAt(now);
    message->setSendingDate(now);
    message->setNodeId(node.id);
    if (definition) {
        message->setForegroundAnimation(definition->foregroundAnimation);
        message->setBackgroundAnimation(definition->backgroundAnimation);
    }
    message->setEndType(node.endType);
    message->setShowEndButton(node.showEndButton.value_or(false));
    // Kept on the message because the typing phase reads the host task from there and not from the
    // node.
    message->setAsyncTaskId(node.asyncTaskId);

    const std::string languageCode = conversation->languageCode();
    const std::string defaultLanguageCode = conversation->defaultLanguageCode();
    if (definition && definition->textId) {
        // May be null when the bot has no set for the text id; `resolved` then stays empty, as it
        // does when no text fits the languages.
        const OVWMABTestingString* set = bot->getABTestingString(definition->textId);
        std::optional<OVWMABTestingString::ResolvedText> resolved;
        if (set) {
            resolved = set->text(languageCode, defaultLanguageCode, *bot);
        }
        // A text that could not be resolved is filled as an empty one, so the message still gets a
        // content, with "" as its value. The limit bounds what long context values can add.
        FilledText filled = fillPlaceholdersWithin(resolved ? resolved->text : std::string(),
                                                   conversation->botContextValue(), ov::kLongestFilledText);
        if (filled.cut()) {
            ov::logUngated(
                pf::LogLevel::Warning,
                "The text of the message " + pf::quotedExcerpt(definition->id.value_or("")) + " of the bot " +
                    pf::quotedExcerpt(bot->uuid.value_or("")) + " is " + std::to_string(filled.fullSize) +
                    " bytes long once its placeholders are filled; it is cut to its first " +
                    std::to_string(filled.text.size()) + " bytes, as a bot message holds at most " +
                    std::to_string(ov::kLongestFilledText) + ".");
        }
        pf::Object content{{"value", pf::Value(std::move(filled.text))}};
        // The type is passed on only if it is one that can be shown; otherwise the content has
        // just its "value".
        if (definition->type && ov::isShownMessageType(*definition->type)) {
            content.emplace("type", pf::Value(*definition->type));
        }
        // A content that cannot be turned into text becomes an empty object, so that the stored
        // content remains readable JSON.
        message->setContent(ov::stringify(content).value_or("{}"));
        if (resolved) {
            message->setLocalizedStringId(resolved->localizedStringId);
        }
    }
    if (input) {
        ov::engine::attachInput(*input, languageCode, defaultLanguageCode, *message, *bot);
    }
    // The stored typing status is what later sends this message into the typing phase, where its
    // delay and its host work begin.
    message->setStatus(status(ChatMessageStatusConstants::typing));

    // The count is taken before this message is appended, so the first message of a conversation
    // asks for the pause at count 0.
    const double pause =
        OVManager::shared()->timingConfiguration().pauseBeforeMessage(conversation->messages().count());
    if (!std::isfinite(pause)) {
        ov::logWarning("The pause before a bot message is not finite; the message is not written.");
        return;
    }
    const std::optional<std::string> nodeId = node.id;
    // Taken before the wait and compared after it: if the number has changed, the conversation
    // under this id was begun anew and the message is dropped.
    const std::uint64_t generation = OVWorkflowManager::shared()->conversationGeneration(chatConversationId);
    pf::postAfter(pause, [chatConversationId, nodeId, message, generation] {
        // A conversation cleared, restarted or re-created during the pause is not the one the
        // message was written for.
        auto engine = OVWorkflowManager::shared();
        if (engine->conversationGeneration(chatConversationId) != generation) {
            return;
        }
        auto store = ov::WorkflowManager();
        // Looked up again because the conversation can be deleted during the pause; holding the
        // earlier record would not show that.
        auto conversation = store->object<OVChatConversation>(chatConversationId);
        if (!conversation || conversation->isInvalidated()) {
            return;
        }
        // The message's processing record is written with the message: a message is never
        // stored without it, and a failed append leaves nothing of the message behind.
        const bool appended = writeSucceeded(store->write([&] {
            auto processing = message->getChatMessageStatus();
            processing->setWasBotRunning(true);
            store->add(processing, true);
            // Set in the same write as the append, so the current node and the last message cannot
            // disagree after a failure. The node id may be none.
            conversation->setCurrentNodeId(nodeId);
            conversation->messages().append(message);
            ov::engine::setBotRunning(*store, conversation, true);
        }),
                                             "bot message", chatConversationId);
        // The start counts as ended only once the message is stored; a failed write leaves the
        // engine's start mark as it was.
        if (appended) {
            engine->endBotStart(chatConversationId);
        }
    });
}

// ---- typing and sent phases ----

void OVMessageManager::processChatMessageUpdateComingFromTheServer(const std::string& chatConversationId,
                                                                   const BotPtr& bot) {
    ov::logDebug("processChatMessageUpdateComingFromTheServer(chatConversationId:bot:)", __FILE__, __LINE__);
    auto tail = conversationTail(chatConversationId);
    if (!tail) {
        return;
    }
    // Chosen by the stored status alone. A message in the error status matches neither branch, so
    // a failed message waits for a retry instead of being played on.
    auto state = ov::fromRawValue<ChatMessageStatusConstants>(tail.last->status());
    if (state == ChatMessageStatusConstants::typing) {
        processTypingChatMessage(chatConversationId, bot);
    } else if (state == ChatMessageStatusConstants::sent) {
        processSentChatMessage(chatConversationId, bot);
    }
}

// Counts the characters a reader sees and not bytes, so that the typing time follows the visible
// text: an "e" with a combining accent counts as 1. A content without a value, or with a value
// that is no text, counts as 0.
std::int64_t OVMessageManager::contentTextLength(const OVChatMessage& message) {
    const auto value = message.jsonValue();
    const std::string* text = value ? value->stringPtr() : nullptr;
    return text ? pf::text::graphemeCount(*text) : 0;
}

// Starts the typing delay and at most one host request together, then writes the outcome when both
// are done. On success the message types for the longer of the two: a delay of 2 seconds and an
// answer after 5 seconds give 5 seconds.
void OVMessageManager::processTypingChatMessage(const std::string& chatConversationId, const BotPtr& bot) {
    ov::logDebug("processTypingChatMessage(chatConversationId:bot:)", __FILE__, __LINE__);
    auto tail = conversationTail(chatConversationId);
    if (!tail) {
        return;
    }
    auto conversation = std::move(tail.conversation);
    auto message = std::move(tail.last);
    // A message whose phase is under way is left to it: a second phase would ask the host again.
    auto engine = OVWorkflowManager::shared();
    // The value returned identifies this phase. The continuation must hand it back, which is how
    // an answer to an abandoned phase is told from one to the current phase.
    const auto phase = engine->beginTypingPhase(message->id(), chatConversationId);
    if (!phase) {
        return;
    }
    const double duration =
        OVManager::shared()->timingConfiguration().typingDuration(contentTextLength(*message));

    std::vector<pf::Task<TaskValue>> tasks;
    tasks.push_back(dispatchTask(duration));
    auto choice = message->inputChoice();
    // The bot's input and context key of a choice whose options come from the host, for the
    // warning when it gets none.
    std::optional<std::pair<std::string, std::string>> hostOptions;
    // The host is asked only for a choice that is marked dynamic and has a context key, as the key
    // is what the request names.
    if (choice && choice->contextKey() && choice->isWithDynamicOptions()) {
        // Serves the later warning only, so a missing bot or node gives an empty input id and does
        // not stop the request.
        const OVWMNode* node = bot ? bot->getNode(message->nodeId()) : nullptr;
        hostOptions.emplace(node ? node->inputId.value_or("") : "", *choice->contextKey());
        tasks.push_back(fetchExternalInputOptionsTask(*choice->contextKey(), conversation->botUuid()));
    }
    // Options come before a task: a message with both asks for the options only. This keeps the
    // results to one host answer, which the search for the first value below relies on.
    const std::optional<std::string> asyncTaskId = hostOptions ? std::nullopt : message->asyncTaskId();
    if (asyncTaskId) {
        tasks.push_back(runAsyncTaskTask(*asyncTaskId));
    }

    // The continuation holds ids and a weak engine reference, as records can be deleted and the
    // engine can go away while the host is working.
    const std::string messageId = message->id();
    std::weak_ptr<OVWorkflowManager> weakEngine = engine;
    pf::whenAll(std::move(tasks))
        .continueWith(pf::mainExecutor(), [chatConversationId, messageId, weakEngine, hostOptions,
                                           asyncTaskId,
                                           phase = *phase](pf::Task<std::vector<TaskValue>> done) {
            // The phase ends before its write, so that a content putting the message back
            // to "typing" gets a new phase when the write is observed. A phase that was
            // abandoned (a retry began a new one) or forgotten writes nothing: its host answer
            // came too late.
            auto engine = weakEngine.lock();
            if (!engine || !engine->endTypingPhase(messageId, phase)) {
                return;
            }
            auto store = ov::WorkflowManager();
            auto conversation = store->object<OVChatConversation>(chatConversationId);
            auto message = store->object<OVChatMessage>(messageId);
            if (!conversation || !message || conversation->isInvalidated() || message->isInvalidated()) {
                return;
            }
            const std::optional<pf::Error> failure = done.error();
            // An error without a description still needs a text, because the stored message and
            // the log line both show it.
            const std::string failureText = failure && !failure->localizedDescription.empty()
                                                ? failure->localizedDescription
                                                : "An unknown error occurred";
            const bool written = writeSucceeded(store->write([&] {
                if (failure) {
                    // Only the status and the error text change here; the content and the context
                    // stay as they were, so a retry starts from the same message.
                    message->setStatus(status(ChatMessageStatusConstants::error));
                    message->setErrorMessage(failureText);
                } else {
                    message->setStatus(status(ChatMessageStatusConstants::sent));
                    // A retry that went through leaves nothing of the failure it mended.
                    if (message->errorMessage()) {
                        message->setErrorMessage(std::nullopt);
                    }
                    // Stays alive to the end of this branch, since `answer` points into it.
                    const auto values = done.result().value_or(std::vector<TaskValue>{});
                    const TaskValue* answer = nullptr;
                    // The delay's task yields an empty value, so the first filled one is the
                    // host's: [none, options] selects the second. Without any host answer `answer`
                    // stays null and the message is simply sent.
                    for (const auto& value : values) {
                        if (value) {
                            answer = &value;
                            break;
                        }
                    }
                    if (answer) {
                        if (const auto* options = std::get_if<std::vector<OVInputOption>>(&**answer)) {
                            auto choice = message->inputChoice();
                            // An empty list does not replace anything, so options the choice
                            // already has remain. If it has none, the check after the write warns.
                            if (choice && !options->empty()) {
                                ov::engine::replaceOptions(*choice, *options);
                            }
                        } else if (const auto* response =
                                       std::get_if<OVWorkflowManagerAsyncTaskResponse>(&**answer)) {
                            conversation->updateContextWith(response->contextUpdate());
                            if (auto content = response->content()) {
                                // Applied after the status was set to sent, because a content can
                                // put the message back to typing; in the reverse order that wish
                                // would be overwritten.
                                message->setContent(*content);
                                // An answered value belongs to the content that was just replaced.
                                message->setAnsweredValue(std::nullopt);
                            }
                        }
                    }
                }
                conversation->setUpdatedAt(pf::Date::now());
                store->add(message, true);
                store->add(conversation, true);
            }),
                                                "typing phase end", chatConversationId);
            // Reported only after a successful write, since the line says that the message shows
            // as failed.
            if (written && failure) {
                reportFailedHostWork(chatConversationId, messageId, asyncTaskId, failureText);
            }
            // The status is read again from the message: a failed request left it at error and has
            // been reported above, so it does not get this second warning.
            if (written && hostOptions && message->status() == status(ChatMessageStatusConstants::sent)) {
                auto choice = message->inputChoice();
                if (choice && choice->liveOptions().empty()) {
                    warnOfChoiceWithoutOptions(chatConversationId, hostOptions->first, hostOptions->second);
                }
            }
        });
}

// Completes with an empty value after the delay, which the typing phase does not take for a host
// answer.
pf::Task<OVMessageManager::TaskValue> OVMessageManager::dispatchTask(double duration) {
    pf::TaskCompletionSource<TaskValue> source;
    if (!std::isfinite(duration)) {
        ov::logWarning("A typing duration that is not finite keeps the message typing.");
        // This task stays unfinished, so the join does not complete either and the typing phase
        // remains under way.
        return source.task();
    }
    pf::postAfter(duration, [source]() mutable { source.setResult(std::nullopt); });
    return source.task();
}

// Turns the data source's callback into a task. Options, even an empty list, become its value, an
// error fails it, and a response with neither yields an empty value.
pf::Task<OVMessageManager::TaskValue> OVMessageManager::fetchExternalInputOptionsTask(
    const std::string& contextKey, const std::string& botUuid) {
    pf::TaskCompletionSource<TaskValue> source;
    auto dataSource = OVWorkflowManager::shared()->dataSource();
    // With nobody to ask, the request counts as done without an answer, so the message is sent
    // after its delay instead of waiting.
    if (!dataSource) {
        source.setResult(std::nullopt);
        return source.task();
    }
    dataSource->workflowManagerFetchExternalInputOptions(
        contextKey, botUuid,
        completionFor<OVWorkflowManagerDataSourceResponse>(
            source, [](pf::TaskCompletionSource<TaskValue>& s, OVWorkflowManagerDataSourceResponse response) {
                if (const auto* options = response.options()) {
                    s.setResult(TaskValue(*options));
                } else if (const auto* error = response.error()) {
                    s.setError(*error);
                } else {
                    s.setResult(std::nullopt);
                }
            }));
    return source.task();
}

// Like the request for options, but a response that did not fail is passed on whole, because the
// typing phase takes both its context update and its content.
pf::Task<OVMessageManager::TaskValue> OVMessageManager::runAsyncTaskTask(const std::string& asyncTaskId) {
    pf::TaskCompletionSource<TaskValue> source;
    auto dataSource = OVWorkflowManager::shared()->dataSource();
    if (!dataSource) {
        source.setResult(std::nullopt);
        return source.task();
    }
    dataSource->workflowManagerRunAsyncTask(
        asyncTaskId,
        completionFor<OVWorkflowManagerAsyncTaskResponse>(
            source, [](pf::TaskCompletionSource<TaskValue>& s, OVWorkflowManagerAsyncTaskResponse response) {
                // The failure is read before the response is moved into the result; it points into
                // the response.
                if (const auto* error = response.failure()) {
                    s.setError(*error);
                } else {
                    s.setResult(TaskValue(std::move(response)));
                }
            }));
    return source.task();
}

// Moves on from a message that needs no answer. A message with an input stops here, and the
// conversation continues when the user's answer is processed.
void OVMessageManager::processSentChatMessage(const std::string& chatConversationId, const BotPtr& bot) {
    ov::logDebug("processSentChatMessage(chatConversationId:bot:)", __FILE__, __LINE__);
    auto tail = conversationTail(chatConversationId);
    if (!tail) {
        return;
    }
    auto conversation = std::move(tail.conversation);
    auto message = std::move(tail.last);
    const auto nodeId = message->nodeId();
    // Returns without marking the question treated: the step that handles the answer saves it only
    // while its question is still untreated.
    if (message->doesContainAChatInput()) {
        ov::logInfo("Server asking the user something. Nothing to do.");
        return;
    }
    ov::logInfo("Server just wrote the user something. Must now go to the next node.");
    // The mark is stored before the step to the next node. If it cannot be stored, the
    // conversation stays where it is, so that the same message does not lead to the next node
    // twice.
    if (!writeSucceeded(message->setTreatedByServer(true), "treated", chatConversationId)) {
        return;
    }
    ov::logInfo("Looking for the next node...");
    OVWorkflowManager::shared()->goToNextNode(bot, conversation->id(), nodeId);
}

// Returns why the message cannot be retried, or none when it can. `chatConversationId` is filled
// once the conversation is found and still plays the message, so it can be set even when a later
// check refuses; callers can rely on it when the result is none.
std::optional<std::string> OVMessageManager::retryRefusal(pf::Store& store, const OVChatMessage& message,
                                                          std::string& chatConversationId) {
    // The node id tells the two sides apart: a message the bot wrote carries the node it came
    // from.
    if (!message.nodeId()) {
        return std::string("it is not a bot message");
    }
    std::shared_ptr<OVChatConversation> conversation;
    auto conversations = store.objects<OVChatConversation>();
    // A message is matched through the conversations' last messages, so each conversation costs
    // one comparison and the scan ends at the first match.
    for (std::size_t i = 0, n = conversations.count(); i < n && !conversation; ++i) {
        auto candidate = conversations.at(i);
        if (auto last = candidate->messages().last(); last && last->id() == message.id()) {
            conversation = std::move(candidate);
        }
    }
    if (!conversation) {
        // Typing again, it would stand amid the history for good: only a conversation's last
        // message is played.
        return std::string("it is not the last message of a conversation");
    }
    if (!conversation->botRunning() || conversation->startNewBot() || conversation->deleted()) {
        return "the bot of its conversation " + pf::quotedExcerpt(conversation->id()) + " no longer plays it";
    }
    chatConversationId = conversation->id();
    const std::string current = message.status();
    // A failed message qualifies without looking at its host work, since the error status is
    // written only when that work failed.
    if (current == status(ChatMessageStatusConstants::error)) {
        return std::nullopt;
    }
    auto choice = message.inputChoice();
    // The same conditions under which the typing phase turns to the host: a task id, or a dynamic
    // choice with a context key.
    const bool asksTheHost =
        message.asyncTaskId() || (choice && choice->contextKey() && choice->isWithDynamicOptions());
    // A typing message can be retried while its host request is open, which lets the host repeat a
    // request it lost. A message that merely waits out its delay has nothing to repeat.
    if (current == status(ChatMessageStatusConstants::typing)) {
        const auto engine = OVWorkflowManager::shared();
        // A retry asked for again before the engine took it up is the same retry.
        if (engine->isRetryAwaited(message.id()) ||
            (asksTheHost && engine->isTypingPhaseUnderWay(message.id()))) {
            return std::nullopt;
        }
        if (asksTheHost) {
            // Written typing and not yet taken up by the engine: there is no request to repeat.
            return std::string("it is typing, and the engine has not asked the host for its work yet");
        }
        return std::string("it is typing and waits for no answer of the host");
    }
    return "its status is " + pf::quotedExcerpt(current) + ": its host work did not fail";
}

// ---- the user's answer ----

void OVMessageManager::processChatMessageUpdateComingFromTheUser(const std::string& chatConversationId,
                                                                 const BotPtr& bot) {
    ov::logDebug("processChatMessageUpdateComingFromTheUser(chatConversationId:bot:)", __FILE__, __LINE__);
    // Takes in what follows the newest bot message: it saves the answer under the input's context
    // key, marks the open messages treated and goes on from the question's node. An answer given
    // while the bot was not running is not saved; the question is appended again instead.
    auto store = ov::WorkflowManager();
    auto conversation = store->object<OVChatConversation>(chatConversationId);
    if (!conversation) {
        return;
    }
    // Only the end of the conversation is read: the question is the newest bot message, and
    // the messages still to be marked treated come after the newest treated one.
    const auto list = conversation->messages();
    const std::size_t count = list.count();
    if (count == 0) {
        return;
    }
    // The count itself stands for "no bot message found", as no index can equal it. For a bot
    // message followed by an answer the count is 2, the question is at 0 and the answer at 1.
    std::size_t questionIndex = count;
    for (std::size_t i = count; i-- > 0;) {
        if (list.at(i)->nodeId()) {
            questionIndex = i;
            break;
        }
    }
    // Without a bot message there is no question and no node to go on from, so the last message is
    // only marked.
    if (questionIndex == count) {
        writeSucceeded(list.last()->setTreatedByServer(true), "treated", chatConversationId);
        return;
    }
    const auto question = list.at(questionIndex);
    // The message right after the question is the answer; later ones are only marked treated. It
    // is null when the question is the last message.
    const auto answer = questionIndex + 1 < count ? list.at(questionIndex + 1) : nullptr;
    // Collected before the write, so a question repeated below is not among the messages this pass
    // marks.
    const auto untreated = untreatedTail(*store, list);
    bool askAgain = false;
    // The answer's entry, when one is saved: the new context and the entries to report.
    std::optional<pf::Object> savedContext;
    pf::Object inserts;
    pf::Object updates;

    // A question already treated had its answer handled before, and saving it again would report
    // the same context change twice. When this does not hold, the marks are still written and the
    // conversation still goes on.
    if (answer && question->doesContainAChatInput() && !question->isTreatedByServer()) {
        const OVWMNode* node = bot ? bot->getNode(question->nodeId()) : nullptr;
        const OVWMInput* input = node ? bot->getInput(node->inputId) : nullptr;
        // The key comes from the bot's definition. If the node, the input or its key is missing,
        // nothing is saved, but the conversation goes on.
        const std::optional<std::string> contextKey = input ? input->contextKey : std::nullopt;
        if (contextKey) {
            std::vector<std::shared_ptr<OVChatInputOption>> options;
            if (auto choice = question->inputChoice()) {
                options = choice->options().toVector();
            }
            if (!answer->wasBotRunning()) {
                askAgain = true;
            } else if (auto answeredValue = answer->answeredValue()) {
                // The changes are made on this local object and reach the conversation only in the
                // write below.
                pf::Object context = conversation->botContextValue();
                // Asked before the entry is set, since afterwards the key would be found either
                // way and an insert could not be told from an update.
                const bool existed = context.count(*contextKey) != 0;
                auto parsedAnswer = pf::parseJson(*answeredValue);
                // Points into `parsedAnswer`, which must therefore outlive it. It is null when the
                // text does not parse or is not an object.
                const pf::Object* answerObject =
                    parsedAnswer.ok() && parsedAnswer->isObject() ? parsedAnswer->asObject() : nullptr;
                // A question with a custom controller does not count as a choice even if it has
                // options; its answer object is stored as it came.
                const bool choiceForm = !options.empty() && !question->inputCustomController();
                if (choiceForm) {
                    pf::Array values;
                    std::vector<std::string> ids;
                    if (const pf::Value* chosen = answerObject ? parsedAnswer->find("value") : nullptr) {
                        // A single choice gives one id as text and a multiple choice gives an
                        // array; elements of the array that are no text are passed over.
                        if (auto single = chosen->asString()) {
                            ids.push_back(*single);
                        } else if (const auto* many = chosen->asArray()) {
                            for (const auto& element : *many) {
                                if (auto id = element.asString()) {
                                    ids.push_back(*id);
                                }
                            }
                        }
                    }
                    // Ids are replaced with the values their options stand for. An option that is
                    // no longer stored, or has no value, is left out, so there can be fewer values
                    // than ids.
                    for (const auto& id : ids) {
                        auto option = store->object<OVChatInputOption>(id);
                        if (!option) {
                            continue;
                        }
                        if (auto value = option->associatedValueValue()) {
                            values.push_back(std::move(*value));
                        }
                    }
                    // A choice is stored as an array even for one option: the id of an option that
                    // stands for "red" gives {"value": ["red"]}, which a placeholder shows as
                    // "red". An answer that is no object gives an empty array.
                    pf::Object entry{{"value", pf::Value(std::move(values))}};
                    if (const pf::Value* formatted =
                            answerObject ? parsedAnswer->find("formattedValue") : nullptr) {
                        // Kept only as text, the one form in which a placeholder's shown value
                        // uses it.
                        if (formatted->isString()) {
                            entry.emplace("formattedValue", *formatted);
                        }
                    }
                    context[*contextKey] = pf::Value(std::move(entry));
                } else if (answerObject) {
                    context[*contextKey] = pf::Value(*answerObject);
                } else {
                    // An answer that is no object also removes an earlier value under the key, so
                    // that an outdated answer does not stay in force. The search below then finds
                    // nothing, and the change is reported with neither an insert nor an update.
                    context.erase(*contextKey);
                }
                ov::logInfo("Saving user's answer.");
                if (auto it = context.find(*contextKey); it != context.end()) {
                    (existed ? updates : inserts).emplace(it->first, it->second);
                }
                savedContext = std::move(context);
            }
        }
    }

    std::shared_ptr<OVChatMessage> copy;
    if (askAgain) {
        // The question is repeated as a new last message, so that the history keeps the first one
        // and the answer to it. It needs its own id, as both are stored side by side.
        copy = pf::Record::initCopy<OVChatMessage>(*question);
        copy->setId(ov::idForClassName(*store, OVChatMessage::declaredType()));
        const pf::Date now = pf::Date::now();
        copy->setUpdatedAt(now);
        copy->setSendingDate(now);
    }
    // The saved answer, the marks that say every message is handled and the question asked
    // again are one write: a write that fails leaves the answer unhandled as a whole, to be
    // handled again once the store takes writes.
    const bool written = writeSucceeded(store->write([&] {
        if (savedContext && !conversation->isInvalidated()) {
            conversation->setBotContext(ov::stringify(*savedContext).value_or(""));
        }
        for (const auto& message : untreated) {
            // Checked again inside the write, because the list was read before it and a message
            // may have been deleted or marked since.
            if (!message->isInvalidated() && !message->isTreatedByServer(*store)) {
                ov::engine::setTreatedByServer(*store, *message, true);
            }
        }
        if (copy && !conversation->isInvalidated()) {
            conversation->messages().append(copy);
            conversation->setUpdatedAt(pf::Date::now());
            store->add(conversation, true);
        }
    }),
                                        askAgain ? "question asked again" : "answer", chatConversationId);
    // After a failed write the host is told nothing and the bot does not move, so the step can be
    // repeated without a second report.
    if (!written) {
        return;
    }
    // The delegate hears of the change after it is stored, and before the bot goes to the next
    // node, so the host knows the answer before the next step begins.
    if (savedContext) {
        if (auto delegate = OVWorkflowManager::shared()->delegate()) {
            delegate->workflowManagerChatConversationContextDidChange(chatConversationId, inserts, updates,
                                                                      *savedContext);
        }
    }
    if (!askAgain) {
        // Goes on from the question's node, because the user's message has no node of its own.
        OVWorkflowManager::shared()->goToNextNode(bot, conversation->id(), question->nodeId());
        return;
    }
    ov::logInfo("Asking the user the last question again.");
}
