// Private to pf_values: the libphonenumber entry point shared by the parser and the
// as-you-type formatter, set up once with its logging silenced.
#pragma once

#include <string>
#include <string_view>

#include <phonenumbers/phonenumberutil.h>

namespace pf::phonelib {

i18n::phonenumbers::PhoneNumberUtil& util();

// An ASCII region code in upper case, as the metadata spells it.
std::string regionCode(std::string_view region);

}  // namespace pf::phonelib
