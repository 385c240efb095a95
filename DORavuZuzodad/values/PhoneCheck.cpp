#include "DORavuZuzodad/values/PhoneCheck.hpp"

#include "platform/runtime/Locale.hpp"
#include "platform/values/PhoneNumbers.hpp"

namespace nfb {

std::string defaultPhoneRegionCode() {
    return pf::Locale::current().regionCode().value_or(kFallbackPhoneRegion);
}

bool isPhoneInternal(std::string_view text) {
    return pf::PhoneNumbers::parse(text, defaultPhoneRegionCode()).has_value();
}

}  // namespace nfb
