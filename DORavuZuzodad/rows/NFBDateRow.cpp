/*
 * Stores a date row's settings, names the nib of its cell and passes its dates through the shared
 * check before the cell uses them.
 */
#include "DORavuZuzodad/rows/NFBDateRow.hpp"

#include "DORavuZuzodad/rows/NFBPickerCellNibs.hpp"

NFBDateRow::NFBDateRow() {
    nfb::registerPickerCellNibs();
}

NFBDateRow::NFBDateRow(std::optional<pf::Date> rowDate, std::optional<pf::Date> minDate,
                       std::optional<pf::Date> maxDate, std::optional<std::string> rowPlaceholder,
                       std::optional<std::string> rowSubtitle, ValueChangedBlock changedValueBlock)
    : NFBDateRow() {
    date = rowDate;
    minimumDate = minDate;
    maximumDate = maxDate;
    subtitle = std::move(rowSubtitle);
    placeholder = std::move(rowPlaceholder);
    valueChangedBlock = std::move(changedValueBlock);
}

std::string NFBDateRow::nkfIdentifier() const {
    return nfb::kNFBDateCellNibName;
}

nfb::RowDates NFBDateRow::usableDates() const {
    // The flag is mutable so that this const method can remember an error line already written.
    return nfb::usableRowDates("NFBDateRow", {date, minimumDate, maximumDate, defaultDateToStart},
                               m_saidUnusableDates);
}
