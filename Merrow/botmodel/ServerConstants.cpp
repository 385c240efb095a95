/*
 * Reads the user id from the shared settings on each call.
 */
#include "Merrow/botmodel/ServerConstants.hpp"

#include "Merrow/botmodel/OVBotServerSettings.hpp"

namespace ServerConstants {

std::string userId() {
    return OVBotServerSettings::shared()->userId();
}

}  // namespace ServerConstants
