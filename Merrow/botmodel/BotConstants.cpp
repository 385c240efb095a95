/*
 * Passes both calls on to the shared settings object and returns strings by value, caching
 * nothing.
 */
#include "Merrow/botmodel/BotConstants.hpp"

#include "Merrow/botmodel/OVBotServerSettings.hpp"

namespace BotConstants::UpgradeServer {

std::string url() {
    return OVBotServerSettings::shared()->url();
}

std::string token() {
    return OVBotServerSettings::shared()->token();
}

}  // namespace BotConstants::UpgradeServer
