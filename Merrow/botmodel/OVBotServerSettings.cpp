/*
 * Resolves the two addresses and the token each time they are read: a stored value wins, and an
 * empty one falls back to its environment variable. Nothing is cached, so a later setter call
 * shows in the next read. The ...FromEnvironment() methods follow the same precedence.
 */
#include "Merrow/botmodel/OVBotServerSettings.hpp"

#include <cstdlib>

#include "platform/runtime/ServiceContext.hpp"

namespace {

std::string settingOrEnvironment(const std::string& value, const char* variable) {
    if (!value.empty()) {
        return value;
    }
    const char* fromEnvironment = std::getenv(variable);
    // getenv() gives null for an unset variable, and a std::string must not be built from null.
    return fromEnvironment != nullptr ? std::string(fromEnvironment) : std::string();
}

bool fromEnvironment(const std::string& value, const char* variable) {
    const char* set = std::getenv(variable);
    // A variable that is set but empty does not count as the source.
    return value.empty() && set != nullptr && *set != '\0';
}

}  // namespace

std::shared_ptr<OVBotServerSettings> OVBotServerSettings::shared() {
    return pf::ServiceContext::current().get<OVBotServerSettings>();
}

std::string OVBotServerSettings::url() const {
    return settingOrEnvironment(m_url, kUrlEnvironmentVariable);
}

std::string OVBotServerSettings::token() const {
    return settingOrEnvironment(m_token, kTokenEnvironmentVariable);
}

std::string OVBotServerSettings::eventLogUrl() const {
    return settingOrEnvironment(m_eventLogUrl, kEventLogUrlEnvironmentVariable);
}

bool OVBotServerSettings::urlFromEnvironment() const {
    return fromEnvironment(m_url, kUrlEnvironmentVariable);
}

bool OVBotServerSettings::tokenFromEnvironment() const {
    return fromEnvironment(m_token, kTokenEnvironmentVariable);
}

bool OVBotServerSettings::eventLogUrlFromEnvironment() const {
    return fromEnvironment(m_eventLogUrl, kEventLogUrlEnvironmentVariable);
}
