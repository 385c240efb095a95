// The date row: a text row whose value is `date` (never `title`), shown as a date without time
// in `dateStyle` and picked with a date picker in place of the keyboard. Its nib and reuse
// identifier are always "NFBDateTextFieldCell", whatever `customXibName` says; its class
// identifier stays the text row's. The not-empty rule tests `date`. Main thread.
#pragma once

#include <optional>
#include <string>

#include "DORavuZuzodad/form/RowDates.hpp"
#include "DORavuZuzodad/text/NFBTextFieldRow.hpp"
#include "platform/values/Date.hpp"
#include "platform/values/DateFormatter.hpp"

inline constexpr const char* kNFBDateTextFieldCellIdentifier = "NFBDateTextFieldCell";

class NFBDateTextFieldRow : public NFBTextFieldRow {
public:
    NFBDateTextFieldRow() = default;
    // init(date:minDate:maxDate:placeholder:subtitle:clearText:changedValueBlock:).
    NFBDateTextFieldRow(std::optional<pf::Date> date, std::optional<pf::Date> minDate,
                        std::optional<pf::Date> maxDate, std::optional<std::string> placeholder,
                        std::optional<std::string> subtitle, std::string clearText,
                        ValueChangedBlock changedValueBlock);

    // The row's value; none while the row is empty.
    std::optional<pf::Date> date;
    std::optional<pf::Date> minimumDate;
    std::optional<pf::Date> maximumDate;
    // What the picker shows for a row without a date; none: the current date.
    std::optional<pf::Date> defaultDateToStart;
    // Title of the toolbar's clear button, shown as is; none: no clear button.
    std::optional<std::string> clearText;
    pf::DateFormatter::Style dateStyle = pf::DateFormatter::Style::Long;

    std::string nkfCellIdentifier() const override { return kNFBDateTextFieldCellIdentifier; }
    std::optional<bool> valueIsSet() const override { return date.has_value(); }
    // The dates the cell shows and picks: those that are NaN left out, with one error line
    // (nfb::usableRowDates()).
    nfb::RowDates usableDates() const;

private:
    mutable bool m_saidUnusableDates = false;
};
