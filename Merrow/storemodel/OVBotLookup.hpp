// The look-up of a cached bot by uuid, registered at start-up by the bot library (which sits
// above the store model), so that records can name their bot without reaching up.
//
// Until a function is registered every look-up finds nothing. The function lives in the
// service context; main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

class OVWMBot;

class OVBotLookup {
public:
    using Function = std::function<std::shared_ptr<const OVWMBot>(const std::string& botUuid)>;

    // Replaces the look-up; an empty function removes it.
    static void setFunction(Function function);
    // The newest cached build of `botUuid`, or null.
    static std::shared_ptr<const OVWMBot> botForUuid(const std::string& botUuid);
};
