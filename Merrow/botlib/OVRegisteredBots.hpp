// The question "did the host register this bot uuid?", asked by the bot server client before
// it updates a bot.
//
// The registrations belong to the SDK entry point, which sits above the bot library; the
// entry point installs the query at start-up (for example
// `OVRegisteredBots::setQuery([](const std::string& uuid) { return registered(uuid); })`),
// so the library never reaches up. Until a query is installed no uuid counts as registered.
// The query lives in the service context; main thread.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/Error.hpp"

class OVRegisteredBots {
public:
    using Query = std::function<bool(const std::string& botUuid)>;

    // Replaces the query; an empty function removes it.
    static void setQuery(Query query);
    // True when the installed query says that `botUuid` is registered.
    static bool contains(const std::string& botUuid);
    // The error of a request for a bot that is not registered: which uuid, and the call that
    // registers it.
    static pf::Error notRegisteredError(const std::string& botUuid);
};
