// The dates a date row hands to its picker and its title, with those that cannot be used left
// out.
//
// A date that is NaN can be neither shown nor picked: a NaN date is shown as no date, a NaN
// bound lifts that bound and a NaN start date starts the picker at the current moment. The
// row's own values are left as they are. Main thread.
#pragma once

#include <optional>
#include <string_view>

#include "platform/values/Date.hpp"

namespace nfb {

struct RowDates {
    std::optional<pf::Date> date;
    std::optional<pf::Date> minimumDate;
    std::optional<pf::Date> maximumDate;
    std::optional<pf::Date> defaultDateToStart;
};

// `dates` with every NaN date left out. When one is left out and `said` is false, one error
// line names the row and the dates left out, and `said` becomes true; dates without a NaN
// one make `said` false again, so a row says it once each time its dates turn unusable.
RowDates usableRowDates(std::string_view row, RowDates dates, bool& said);

}  // namespace nfb
