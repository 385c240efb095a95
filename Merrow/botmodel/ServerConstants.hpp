// The server user id: a deployment setting kept in `OVBotServerSettings`, empty by default.
#pragma once

#include <string>

namespace ServerConstants {

std::string userId();

}  // namespace ServerConstants
