// The phone-number check of the form library's validation and of the chat's typed-text
// validation (String.isPhoneInternal()): a text is a phone number when the phone-number parser
// reads it as a valid number of a known type, in the device's region (the current locale's
// region, "US" when the locale names none). Stateless; main thread.
#pragma once

#include <string>
#include <string_view>

namespace nfb {

inline constexpr const char* kFallbackPhoneRegion = "US";

// The two-letter region in which numbers without a country code are read.
std::string defaultPhoneRegionCode();

bool isPhoneInternal(std::string_view text);

}  // namespace nfb
