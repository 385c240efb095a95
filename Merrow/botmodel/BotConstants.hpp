// Constants of the bot document and of the bot server.
//
// `apiVersion` is the highest bot-document API version this framework understands.
// `abTestingOptionKey` is the bot-context key of a conversation's A/B branch flag.
// `UpgradeServer::url()` and `UpgradeServer::token()` are deployment settings, read from
// `OVBotServerSettings` at each call (empty until the host or the environment gives them);
// the token is never logged or shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace BotConstants {

inline constexpr std::int64_t apiVersion = 3;
inline constexpr std::string_view abTestingOptionKey = "OPTION A/B";

namespace UpgradeServer {

// Base address of every bot server request (https, no path), or empty when not configured.
std::string url();
// Bearer credential of every bot server request, or empty when not configured.
std::string token();

}  // namespace UpgradeServer
}  // namespace BotConstants
