/*
 * Implements a conversation record whose bot context is stored as one JSON text. Context reads go
 * through botContextValue(), which parses that text, and a change builds a complete object and
 * stores its text through setBotContext(). Starting a bot resets the run fields first and then
 * merges or replaces the context. Deletion gathers the linked records before it opens its write,
 * and export and import hand over to OVJSONSerializer.
 */
#include "Merrow/storemodel/OVChatConversation.hpp"

#include <cmath>

#include "Merrow/botmodel/BotConstants.hpp"
#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/botmodel/Stringify.hpp"
#include "Merrow/storemodel/OVBotLookup.hpp"
#include "Merrow/storemodel/OVJSONSerializer.hpp"
#include "Merrow/storemodel/RecordDefaults.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/Locale.hpp"

namespace {

constexpr const char* kFallbackLanguageCode = "en_US";

// Walks arrays and objects recursively and stops at the first bad number, so [1, {"a": infinity}]
// gives false. Texts, booleans, nulls and empty containers pass. A number that asNumber() cannot
// give counts as not finite.
bool holdsOnlyFiniteNumbers(const pf::Value& value) {
    if (value.isNumber()) {
        auto number = value.asNumber();
        return number.has_value() && std::isfinite(*number);
    }
    if (const pf::Array* array = value.asArray()) {
        for (const auto& item : *array) {
            if (!holdsOnlyFiniteNumbers(item)) {
                return false;
            }
        }
    }
    if (const pf::Object* object = value.asObject()) {
        for (const auto& [key, member] : *object) {
            if (!holdsOnlyFiniteNumbers(member)) {
                return false;
            }
        }
    }
    return true;
}

// The entries that can go into a stored context: one whose value holds NaN or an infinity
// has no JSON form and is left out.
std::vector<OVContextObject> writableEntries(const std::vector<OVContextObject>& entries) {
    std::vector<OVContextObject> kept;
    kept.reserve(entries.size());
    for (const auto& entry : entries) {
        if (holdsOnlyFiniteNumbers(entry.value())) {
            kept.push_back(entry);
        } else {
            ov::logWarning("Context entry " + pf::quotedExcerpt(entry.key()) +
                           " has a number that is not finite; left out");
        }
    }
    return kept;
}

// The engine reads a conversation's context several times for each node it plays, and a host or
// its tasks may have stored megabytes there: a large context is kept parsed beside the record's
// values (pf::RecordData::derived) with the text it was parsed from, so that it is parsed again
// only once it changed. Small ones are parsed each time.
constexpr std::size_t kParsedContextLeast = 64 * 1024;

// The text is the cache key: the parsed value holds only while the stored text equals it, so
// setters need not invalidate anything.
struct ParsedContext {
    std::string text;
    pf::Object value;
};

// The JSON text of a context made only of `entries`; "{}" when it cannot be written.
std::string contextText(const std::vector<OVContextObject>& entries) {
    return ov::stringify(ov::toJSON(writableEntries(entries))).value_or("{}");
}

}  // namespace

// The fields must stand in the order of the Field enum, since the accessors address them by its
// values: "id" is 0 and "messages" is 13. A field added to one list must be added at the same
// place in the other.
const pf::RecordType& OVChatConversation::declaredType() {
    static const pf::RecordType& type = pf::RecordType::declare<OVChatConversation>(
        "OVChatConversation",
        {
            pf::Field::string("id", ov::newRecordId),
            pf::Field::date("updatedAt", ov::creationTime),
            pf::Field::string("avatarUrl"),
            pf::Field::string("botUuid"),
            pf::Field::string("languageCode", kFallbackLanguageCode),
            pf::Field::boolean("deleted"),
            pf::Field::string("botContext"),
            pf::Field::string("botId"),
            pf::Field::string("defaultLanguageCode", kFallbackLanguageCode),
            pf::Field::optionalString("currentNodeId"),
            pf::Field::boolean("botRunning", true),
            pf::Field::boolean("startNewBot", true),
            pf::Field::boolean("isBeingProcessed"),
            pf::Field::list("messages", "OVChatMessage").deep(),
        },
        {"botContextValue"});
    return type;
}

OVChatConversation::OVChatConversation(std::string botUuid, std::optional<std::string> chatConversationId,
                                       const std::vector<OVContextObject>& initialContext)
    : Record(declaredType()) {
    // Without a given id the record keeps the one that the field default made.
    if (chatConversationId) {
        setId(std::move(*chatConversationId));
    }
    setUpdatedAt(pf::Date::now());
    setBotUuid(std::move(botUuid));
    setBotId("");
    setBotRunning(true);
    setStartNewBot(true);
    setLanguageCode(pf::Locale::current().identifier());
    setBotContext(contextText(initialContext));
}

// Works in three steps: return the kept parse if its text still matches, else parse, then keep the
// result if the text has 65536 bytes or more. A text that is no JSON object gives an empty map,
// and a large one of that sort is kept too, so it is not parsed again. The caller gets a copy and
// may change it without touching the cache.
pf::Object OVChatConversation::botContextValue() const {
    const std::string& text = stringField(kBotContext);
    const bool large = text.size() >= kParsedContextLeast;
    pf::RecordData& state = *data();
    if (large) {
        // The cast is unchecked, so a conversation's `derived` must hold nothing but a
        // ParsedContext.
        if (auto kept = std::static_pointer_cast<const ParsedContext>(state.derived);
            kept && kept->text == text) {
            return kept->value;
        }
    }
    auto parsed = pf::parseJson(text);
    pf::Object value;
    if (parsed && parsed->isObject()) {
        value = std::move(*parsed->asObject());
    }
    if (large) {
        // `value` is copied here, not moved, because it is still returned below.
        state.derived = std::make_shared<const ParsedContext>(ParsedContext{text, value});
    }
    return value;
}

std::vector<OVContextObject> OVChatConversation::botContextObjects() const {
    return OVContextObject::fromJSON(botContextValue());
}

std::string OVChatConversation::conversationDescription() const {
    const std::string uuid = botUuid();
    // The name is used only when the bot is found and has one; before a look-up function is
    // registered this falls through to the uuid text.
    if (auto bot = OVBotLookup::botForUuid(uuid); bot && bot->name) {
        return *bot->name;
    }
    return "ChatConversation for bot with uuid: " + uuid;
}

// Merges by key and stores the text once at the end. With a context of "a" and "b" and entries for
// "b" and "c", "a" stays, "b" is replaced as a whole entry object and "c" is added. Members of the
// old "b" are not merged into the new one.
void OVChatConversation::updateContextWith(const std::vector<OVContextObject>& entries) {
    pf::Object context = botContextValue();
    for (const auto& entry : writableEntries(entries)) {
        context[entry.key()] = pf::Value(entry.toJSON());
    }
    auto text = ov::stringify(context);
    if (!text) {
        ov::logWarning("The merged bot context cannot be written as JSON; the stored context is kept");
        return;
    }
    setBotContext(std::move(*text));
}

// The fields are set one by one, so a stored conversation needs the caller's write transaction
// around the whole call.
void OVChatConversation::configureToRunBot(const std::string& botUuid,
                                           const std::vector<OVContextObject>& contextUpdate,
                                           bool replaceContext) {
    setBotUuid(botUuid);
    setBotId("");
    setBotRunning(true);
    setStartNewBot(true);
    setUpdatedAt(pf::Date::now());
    // The merge path needs no care for the A/B option: its entry stays unless `contextUpdate`
    // names that key.
    if (!replaceContext) {
        updateContextWith(contextUpdate);
        return;
    }
    bool abOption = false;
    // The old context must be read before setBotContext() below overwrites it. A missing entry, or
    // a value that is not a boolean, leaves the option false.
    const pf::Object old = botContextValue();
    if (auto entry = old.find(BotConstants::abTestingOptionKey); entry != old.end()) {
        if (const pf::Value* value = entry->second.find("value")) {
            abOption = value->asBool().value_or(false);
        }
    }
    setBotContext(contextText(contextUpdate));
    // Written after the replacement, so the old boolean wins over an entry of the same key in
    // `contextUpdate`. The key is written even when the old context had none, then with false.
    updateContextWith({OVContextObject(std::string(BotConstants::abTestingOptionKey), pf::Value(abOption))});
}

// Collects everything while the links can still be read, since a deleted message could no longer
// lead to its input and options. The write then deletes the whole list at once, and its result is
// returned to the caller.
pf::Result<void> OVChatConversation::deleteChatConversationContent() const {
    auto store = ov::WorkflowManager();
    std::vector<std::shared_ptr<pf::Record>> doomed;
    auto collect = [&](const std::shared_ptr<pf::Record>& record) {
        // Only stored records can be deleted; an unstored one has nothing in the store.
        if (record && record->isManaged() && record->store() == store.get()) {
            doomed.push_back(record);
        }
    };
    const auto messageList = allMessages();
    for (const auto& message : messageList) {
        collect(message);
    }
    for (const auto& message : messageList) {
        // The message does not link its status record; the two share an id, and the status is
        // looked up by it.
        collect(store->object<OVChatMessageStatus>(message->id()));
        collect(message->inputDate());
        collect(message->inputKeyboard());
        collect(message->inputNumber());
        collect(message->inputPicture());
        // Choice and host controller inputs own option records, which must be collected separately
        // from the input itself.
        if (auto choice = message->inputChoice()) {
            collect(choice);
            for (auto option : choice->options()) {
                collect(option);
            }
        }
        if (auto controller = message->inputCustomController()) {
            collect(controller);
            for (auto option : controller->options()) {
                collect(option);
            }
        }
    }
    return store->write([&] { store->delete_(doomed); });
}

// The comparison goes one way: context entries that `entries` does not name are no difference.
// With "a" = 1 and "b" = 2 stored, asking for "a" = 1 gives false and "a" = 3 gives true.
bool OVChatConversation::isThereADifferenceInChatConversationFor(
    const std::vector<OVContextObject>& entries) const {
    for (const auto& entry : entries) {
        const auto current = botContextObjects();
        bool found = false;
        for (const auto& stored : current) {
            if (stored == entry) {
                found = true;
                break;
            }
        }
        if (!found) {
            return true;
        }
    }
    return false;
}

// Import stores the document and gives only an id, so the conversation is fetched from the store
// afterwards. Whatever made the import fail, the caller sees the same error.
pf::Result<std::shared_ptr<OVChatConversation>> OVChatConversation::createFrom(const pf::Data& exportedData) {
    auto id = OVJSONSerializer::importChatConversation(exportedData);
    if (!id) {
        return ov::localizedError("The provided data is malformed or is not a chat conversation export data.",
                                  0);
    }
    return ov::WorkflowManager()->object<OVChatConversation>(*id);
}

std::optional<pf::Data> OVChatConversation::export_() const {
    return OVJSONSerializer::exportChatConversation(id());
}

bool OVChatConversation::hasId(std::string_view id) const {
    const std::string own = this->id();
    if (own == id) {
        return true;
    }
    if (!OVJSONSerializer::idsMatchWithoutExtension(own, id)) {
        return false;
    }
    // A stored conversation with exactly `id` has the better claim to it, so the loose match
    // counts only when there is none.
    return ov::WorkflowManager()->object<OVChatConversation>(id) == nullptr;
}
