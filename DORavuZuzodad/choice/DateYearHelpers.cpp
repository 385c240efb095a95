/*
 * Moves the current date by whole years and reads the year off the result, checking that the move
 * succeeded before the value is dereferenced.
 */
#include "DORavuZuzodad/choice/DateYearHelpers.hpp"

#include "platform/runtime/Error.hpp"
#include "platform/values/Calendar.hpp"

namespace nfb {

int relativeYear(int shift) {
    const auto moved = pf::Calendar::current().addingYears(pf::Date::now(), shift);
    pf::precondition(moved.has_value(), "relativeYear: a shift beyond the calendar's range");
    return nkYear(*moved);
}

int nkYear(pf::Date date) {
    return pf::Calendar::current().year(date);
}

}  // namespace nfb
