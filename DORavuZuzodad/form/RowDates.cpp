/*
 * Strips NaN dates from a row's four dates and reports them once per bad spell, through a flag the
 * caller keeps between calls.
 */
#include "DORavuZuzodad/form/RowDates.hpp"

#include <cmath>
#include <string>

#include "platform/runtime/DebugAssert.hpp"

namespace nfb {

RowDates usableRowDates(std::string_view row, RowDates dates, bool& said) {
    std::string leftOut;
    const auto check = [&leftOut](std::optional<pf::Date>& date, const char* name) {
        if (date && std::isnan(date->timeIntervalSince1970())) {
            // Resets the by-value copy and joins the names, as in "date, maximumDate" when those
            // two are NaN.
            date.reset();
            leftOut += leftOut.empty() ? name : std::string(", ") + name;
        }
    };
    check(dates.date, "date");
    check(dates.minimumDate, "minimumDate");
    check(dates.maximumDate, "maximumDate");
    check(dates.defaultDateToStart, "defaultDateToStart");
    if (leftOut.empty()) {
        said = false;
    } else if (!said) {
        said = true;
        pf::debugAssertionFailure(std::string(row) +
                                  ": a date that is NaN cannot be used; shown without its " + leftOut);
    }
    return dates;
}

}  // namespace nfb
