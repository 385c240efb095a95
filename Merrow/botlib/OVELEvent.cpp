/*
 * Stores events of a bot conversation as JSON in a user defaults suite and reads them back. The
 * context fields of an event form two keys, one for the first event and one for the last, and the
 * save and find methods build them alike, so a new event of the same context finds the stored
 * ones. When a context field is missing there is no key: saving does nothing and finding gives
 * none. encode() and decode() have to agree on member names and units. Reads go through a small
 * cache of parsed events, guarded by a mutex.
 */
#include "Merrow/botlib/OVELEvent.hpp"

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/UserDefaults.hpp"

namespace {

// Leaves the member out when there is no value, instead of writing a null; decode() reads these
// members as optional, so the field comes back empty.
template <class T>
void put(pf::Value& object, std::string_view key, const std::optional<T>& value) {
    if (value) {
        object[key] = pf::Value(*value);
    }
}

// The events read last, by store key, each with the bytes it was read from (none when they
// hold no event). Reading the same bytes again gives the same result, so a look-up whose
// stored bytes are unchanged skips the parsing; any other bytes are parsed afresh. Kept small:
// it is emptied when it is full.
struct ParsedEvents {
    static constexpr std::size_t kCapacity = 64;
    struct Entry {
        pf::UserDefaults::Bytes bytes;
        // None is kept as well, so bytes that failed to parse are not parsed again at each
        // look-up.
        std::optional<OVELEvent> event;
    };
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> byKey;
};

// A fault of the JSON and a fault of the event both end as none, so a caller cannot tell a damaged
// event from one that was not stored.
std::optional<OVELEvent> parseEvent(const pf::UserDefaults::Bytes& bytes) {
    auto json = pf::parseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!json.ok()) {
        return std::nullopt;
    }
    auto event = OVELEvent::decode(json.value());
    if (!event.ok()) {
        return std::nullopt;
    }
    return std::move(event).value();
}

}  // namespace

OVELEvent::OVELEvent(std::string botUuid, std::int64_t botBuild, std::int64_t botMajorVersion,
                     std::string conversationId, std::string abTesting, std::string toMessageId,
                     std::optional<std::string> nodeId)
    : botUuid(std::move(botUuid)),
      botBuild(botBuild),
      botMajorVersion(botMajorVersion),
      conversationId(std::move(conversationId)),
      abTesting(std::move(abTesting)),
      installationId(pf::Environment::installationId().value_or("??")),
      toMessageId(std::move(toMessageId)),
      toNodeId(std::move(nodeId)) {}

// The message id is left out on purpose, so that the events of one conversation share a key. Uuid
// "u", build 7, major version 2, conversation "c", test "A" and installation "i" give
// "u-7-2-c-A-i".
std::optional<std::string> OVELEvent::contextKey() const {
    if (!botUuid || !botBuild || !botMajorVersion || !conversationId || !abTesting || !installationId) {
        return std::nullopt;
    }
    return *botUuid + "-" + std::to_string(*botBuild) + "-" + std::to_string(*botMajorVersion) + "-" +
           *conversationId + "-" + *abTesting + "-" + *installationId;
}

// The context fields plus the message id, which goes before the installation id: with message "m"
// the example of contextKey() becomes "u-7-2-c-A-m-i".
std::optional<std::string> OVELEvent::uniqueId() const {
    if (!botUuid || !botBuild || !botMajorVersion || !conversationId || !abTesting || !toMessageId ||
        !installationId) {
        return std::nullopt;
    }
    return *botUuid + "-" + std::to_string(*botBuild) + "-" + std::to_string(*botMajorVersion) + "-" +
           *conversationId + "-" + *abTesting + "-" + *toMessageId + "-" + *installationId;
}

std::optional<std::string> OVELEvent::firstKey() const {
    auto context = contextKey();
    return context ? std::optional<std::string>("first-" + *context) : std::nullopt;
}

// The prefix alone keeps this slot apart from that of firstKey(). Events already stored are found
// by these exact prefixes, so changing one loses sight of them.
std::optional<std::string> OVELEvent::lastKey() const {
    auto context = contextKey();
    return context ? std::optional<std::string>("previous-" + *context) : std::nullopt;
}

pf::Value OVELEvent::encode() const {
    pf::Value json = pf::Value::object();
    put(json, "botUuid", botUuid);
    put(json, "botBuild", botBuild);
    put(json, "botMajorVersion", botMajorVersion);
    put(json, "conversationId", conversationId);
    put(json, "abTesting", abTesting);
    put(json, "installationId", installationId);
    put(json, "toMessageId", toMessageId);
    put(json, "toNodeId", toNodeId);
    // Written even when false, because decode() requires this member.
    json["isFinished"] = isFinished;
    put(json, "fromMessageId", fromMessageId);
    put(json, "toMessageContent", toMessageContent);
    put(json, "toMessageLocalizedStringId", toMessageLocalizedStringId);
    put(json, "answerType", answerType);
    if (eventDate) {
        // Seconds become milliseconds, which decode() turns back with fromMillis(): 1.5 seconds
        // after 1970 is written as 1500.
        json["eventDate"] = eventDate->timeIntervalSince1970() * 1000.0;
    }
    // The second key's spelling is part of the stored format: decode() reads the same letters, and
    // changing it on one side only would drop the duration without an error.
    for (auto [key, duration] :
         {std::pair{"durationElapsedSinceBeginning", durationElapsedSinceBeginning},
          std::pair{"durationElpasedSinceLastMessage", durationElpasedSinceLastMessage}}) {
        if (duration) {
            // JSON has no form for NaN or infinity, so such a duration is caught here, where its
            // key can still be named.
            if (!std::isfinite(*duration)) {
                pf::fatal(std::string("OVELEvent: ") + key + " is not a finite number");
            }
            json[key] = *duration;
        }
    }
    return json;
}

pf::Result<OVELEvent> OVELEvent::decode(const pf::Value& json) {
    return pf::decoding([&] {
        OVELEvent event;
        event.botUuid = pf::optional<std::string>(json, "botUuid");
        event.botBuild = pf::optional<std::int64_t>(json, "botBuild");
        event.botMajorVersion = pf::optional<std::int64_t>(json, "botMajorVersion");
        event.conversationId = pf::optional<std::string>(json, "conversationId");
        event.abTesting = pf::optional<std::string>(json, "abTesting");
        event.installationId = pf::optional<std::string>(json, "installationId");
        event.toMessageId = pf::optional<std::string>(json, "toMessageId");
        event.toNodeId = pf::optional<std::string>(json, "toNodeId");
        event.isFinished = pf::require<bool>(json, "isFinished");
        event.fromMessageId = pf::optional<std::string>(json, "fromMessageId");
        event.toMessageContent = pf::optional<std::string>(json, "toMessageContent");
        event.toMessageLocalizedStringId = pf::optional<std::string>(json, "toMessageLocalizedStringId");
        event.answerType = pf::optional<std::string>(json, "answerType");
        if (auto millis = pf::optional<double>(json, "eventDate")) {
            event.eventDate = pf::Date::fromMillis(*millis);
        }
        event.durationElapsedSinceBeginning = pf::optional<double>(json, "durationElapsedSinceBeginning");
        event.durationElpasedSinceLastMessage = pf::optional<double>(json, "durationElpasedSinceLastMessage");
        return event;
    });
}

std::shared_ptr<pf::UserDefaults> OVELEvent::db() {
    return pf::UserDefaults::suite(kSuiteName);
}

std::optional<OVELEvent> OVELEvent::findFirst() const {
    auto key = firstKey();
    return key ? getObject(*key) : std::nullopt;
}

std::optional<OVELEvent> OVELEvent::findLast() const {
    auto key = lastKey();
    return key ? getObject(*key) : std::nullopt;
}

void OVELEvent::saveAsFirst() const {
    if (auto key = firstKey()) {
        saveObject(*key);
    }
}

void OVELEvent::saveAsLast() const {
    if (auto key = lastKey()) {
        saveObject(*key);
    }
}

// Replaces whatever the key held. The cache of parsed events needs no update: the next getObject()
// sees that the bytes differ and parses them anew.
void OVELEvent::saveObject(const std::string& key) const {
    auto suite = db();
    if (!suite) {
        return;
    }
    auto text = pf::writeJson(encode());
    if (!text.ok()) {
        pf::fatal("OVELEvent: the event cannot be written as JSON: " + text.error().localizedDescription);
    }
    suite->setData(key, pf::UserDefaults::Bytes(text.value().begin(), text.value().end()));
}

std::optional<OVELEvent> OVELEvent::getObject(const std::string& key) {
    auto suite = db();
    if (!suite) {
        return std::nullopt;
    }
    // The store is read on every call, so the cache spares only the parsing and cannot hide a
    // newer save.
    auto bytes = suite->data(key);
    if (!bytes) {
        return std::nullopt;
    }
    auto parsed = pf::ServiceContext::current().get<ParsedEvents>();
    // Held to the end of the call, parsing included, so a second thread that wants the same event
    // waits and then finds it in the cache.
    std::lock_guard lock(parsed->mutex);
    if (auto it = parsed->byKey.find(key); it != parsed->byKey.end() && it->second.bytes == *bytes) {
        return it->second.event;
    }
    auto event = parseEvent(*bytes);
    // The size is tested before the key is looked at, so with 64 entries held, even new bytes for
    // a known key empty the cache first. That costs only later parsing, since the events
    // themselves stay in the store.
    if (parsed->byKey.size() >= ParsedEvents::kCapacity) {
        parsed->byKey.clear();
    }
    // The bytes are moved only after parseEvent() has read them, while the event is copied because
    // it is also returned. An entry with outdated bytes under this key is overwritten.
    parsed->byKey.insert_or_assign(key, ParsedEvents::Entry{std::move(*bytes), event});
    return event;
}
