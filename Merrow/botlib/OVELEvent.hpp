// One analytics event: one step of a conversation (the bot build and conversation it
// belongs to, the message it moved to and from, what that message showed or asked, whether
// the bot ended, and the time since the first and the previous event of the same context).
//
// Its JSON form, for the event-log server and the event store alike, has one member per set
// field (absent fields are left out, never null) and always "isFinished"; "eventDate" is in
// milliseconds since 1970 as a floating-point number, durations in seconds. Reading needs a
// boolean "isFinished"; any member of the wrong kind makes the object unreadable.
//
// The event store is the user-defaults suite "OVAnaylytics": for each conversation context
// (bot uuid, build, major version, conversation, A/B variant, installation) it keeps the
// first event under "first-<context>" and the latest under "previous-<context>", as JSON
// data. Saving changes the suite in memory at once; the suite writes itself out shortly
// after, together with the other changes of that moment (see pf::UserDefaults). Reading keeps
// the events it parsed last, each with the bytes it was parsed from, and parses again only
// when the stored bytes differ, whoever wrote them. Only the analytics builder uses the store.
// A plain value; main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Result.hpp"
#include "platform/runtime/Value.hpp"
#include "platform/values/Date.hpp"

namespace pf {
class UserDefaults;
}

class OVELEvent {
public:
    static constexpr const char* kSuiteName = "OVAnaylytics";

    std::optional<std::string> botUuid;
    std::optional<std::int64_t> botBuild;
    std::optional<std::int64_t> botMajorVersion;
    std::optional<std::string> conversationId;
    std::optional<std::string> abTesting;
    std::optional<std::string> installationId;
    std::optional<std::string> toMessageId;
    std::optional<std::string> toNodeId;
    bool isFinished = false;
    std::optional<std::string> fromMessageId;
    std::optional<std::string> toMessageContent;
    std::optional<std::string> toMessageLocalizedStringId;
    std::optional<std::string> answerType;
    std::optional<pf::Date> eventDate;
    std::optional<double> durationElapsedSinceBeginning;
    std::optional<double> durationElpasedSinceLastMessage;

    // An event with every field absent.
    OVELEvent() = default;
    // An event of one context moving to `toMessageId`; the installation id is this
    // installation's ("??" when there is none).
    OVELEvent(std::string botUuid, std::int64_t botBuild, std::int64_t botMajorVersion,
              std::string conversationId, std::string abTesting, std::string toMessageId,
              std::optional<std::string> nodeId);

    // "<uuid>-<build>-<major>-<conversation>-<A/B>-<message>-<installation>"; none when a
    // part is absent.
    std::optional<std::string> uniqueId() const;
    // "first-" / "previous-" followed by the context key; none when a part of the context is
    // absent (the event then has no place in the store).
    std::optional<std::string> firstKey() const;
    std::optional<std::string> lastKey() const;

    // The JSON form. Encoding fails only for a duration that is not finite, which is a
    // programming error.
    pf::Value encode() const;
    static pf::Result<OVELEvent> decode(const pf::Value& json);

    friend bool operator==(const OVELEvent&, const OVELEvent&) = default;

private:
    friend class OVAnalyticsManager;

    std::optional<std::string> contextKey() const;

    // ---- the event store (the analytics builder's) ----
    // The suite, or null when it cannot be opened (reads find nothing, writes are dropped).
    static std::shared_ptr<pf::UserDefaults> db();
    std::optional<OVELEvent> findFirst() const;
    std::optional<OVELEvent> findLast() const;
    void saveAsFirst() const;
    void saveAsLast() const;
    void removeEventDate() { eventDate.reset(); }
    // Stores the JSON under `key`. The analytics builder saves only events it has found can
    // be written; any other is a programming error.
    void saveObject(const std::string& key) const;
    // The event stored under `key`; none when there is nothing readable.
    static std::optional<OVELEvent> getObject(const std::string& key);
};
