// The form's date row: a day chosen on an inline date picker between optional bounds. Its
// cell (NFBDateCell) shows the date as the title in `dateStyle` without a time, or the
// placeholder while there is none; each pick is stored in `date` and handed to the row's
// valueChangedBlock as a pf::Date.
//
// `title` holds the formatted date once a date has been shown and stays unset while there is
// none. Main thread.
#pragma once

#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBEditableRow.hpp"
#include "DORavuZuzodad/form/RowDates.hpp"
#include "platform/values/Date.hpp"
#include "platform/values/DateFormatter.hpp"

class NFBDateRow : public NFBEditableRow {
public:
    // No date, no bounds, no start date, no placeholder, long date style.
    NFBDateRow();
    // init(date:minDate:maxDate:placeholder:subtitle:changedValueBlock:): sets no title.
    NFBDateRow(std::optional<pf::Date> date, std::optional<pf::Date> minDate, std::optional<pf::Date> maxDate,
               std::optional<std::string> placeholder, std::optional<std::string> subtitle,
               ValueChangedBlock changedValueBlock);

    // The row's value.
    std::optional<pf::Date> date;
    // The earliest and latest dates the picker offers; none lifts the bound.
    std::optional<pf::Date> minimumDate;
    std::optional<pf::Date> maximumDate;
    // Where the picker starts while the row has no date; none means now.
    std::optional<pf::Date> defaultDateToStart;
    // Shown as the title, in the theme's placeholder colour, while there is no date.
    std::optional<std::string> placeholder;
    // The date style of the title; the time is never shown.
    pf::DateFormatter::Style dateStyle = pf::DateFormatter::Style::Long;

    // "NFBDateCell".
    std::string nkfIdentifier() const override;
    // Whether the row holds a date.
    std::optional<bool> valueIsSet() const override { return date.has_value(); }
    // The dates the cell shows and picks: those that are NaN left out, with one error line
    // (nfb::usableRowDates()).
    nfb::RowDates usableDates() const;

private:
    mutable bool m_saidUnusableDates = false;
};
