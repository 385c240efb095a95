// New ids of the chat's records and messages, and the error values the framework hands to
// the host.
//
// MerrowObjectID() is 15 characters drawn from a-z, A-Z and 0-9 with the current random
// source; it is the default id of every new store record of the chat and of host-supplied
// input options. Any thread (the random source decides its own thread safety).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/Error.hpp"

namespace ov {

// The framework's bundle identifier, the domain of its error values.
inline constexpr const char* kMerrowBundleIdentifier = "com.merrow.Merrow";

std::string MerrowObjectID();

// An error of the framework's domain whose localized description is `message`.
pf::Error localizedError(std::string_view message, std::int64_t code = 0);

}  // namespace ov
