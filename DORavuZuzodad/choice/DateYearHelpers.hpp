// Year helpers on dates, in the user's current calendar (pf::Calendar::current(): Gregorian,
// in the current time zone). Dates are read from the environment's clock (virtual in tests).
#pragma once

#include "platform/values/Date.hpp"

namespace nfb {

// The year of the moment `shift` years from now (29 February moves to 28 February).
int relativeYear(int shift);
// The year of `date`.
int nkYear(pf::Date date);

}  // namespace nfb
