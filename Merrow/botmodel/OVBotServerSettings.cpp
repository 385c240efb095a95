#include "Merrow/botmodel/OVBotServerSettings.hpp"

#include <cstdlib>

#include "platform/runtime/ServiceContext.hpp"

namespace {

std::string settingOrEnvironment(const std::string& value, const char* variable) {
    if (!value.empty()) {
        return value;
    }
    const char* fromEnvironment = std::getenv(variable);
    return fromEnvironment != nullptr ? std::string(fromEnvironment) : std::string();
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
