/*
 * Keeps a date picker and the cell's current row in step. setup() copies the row's usable dates
 * into the picker and the title; after that data runs the other way, as dateChanged() reads the
 * picker and writes the row, the title and the callback. Both directions reach the row through
 * currentAssociatedRow, so the base set-up has to come before any use of dateRow(). A missing
 * picker outlet or a row of another type ends in pf::fatal().
 */
#include "DORavuZuzodad/rows/NFBDateCell.hpp"

#include "DORavuZuzodad/rows/NFBDateRow.hpp"
#include "NKExtensions/ui/UILabelHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/values/DateFormatter.hpp"

namespace {

// The date as text in `style` with no time, in the current locale.
std::string formatDay(pf::Date date, pf::DateFormatter::Style style) {
    return pf::DateFormatter(style, pf::DateFormatter::Style::None).string(date);
}

}  // namespace

NFBDateCell::NFBDateCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : NFBPickerViewCell(style, std::move(reuseIdentifier)) {}

NFBDateCell::NFBDateCell(const pf::Rect& frame) : NFBPickerViewCell(frame) {}

NFBDateCell::~NFBDateCell() = default;

std::shared_ptr<pf::UIView> NFBDateCell::pickerView() {
    return requirePicker();
}

void NFBDateCell::awakeFromNib() {
    NFBPickerViewCell::awakeFromNib();
    auto picker = requirePicker();
    picker->setDatePickerMode(pf::UIDatePicker::Mode::date);
    // Done once per cell here and not in setup(), which runs again whenever the cell is given a
    // row. shared_from_this() needs a cell already owned by a shared_ptr, so the constructor could
    // not do this.
    picker->addTarget(shared_from_this(), PF_SELECTOR(NFBDateCell, dateChanged),
                      pf::UIControlEvents::valueChanged);
}

void NFBDateCell::setup(const std::shared_ptr<NFBRow>& row,
                        const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) {
    NFBEditableCell::setup(row, controller, isEditing);
    const auto dates = dateRow().usableDates();
    auto picker = requirePicker();
    // Bounds first, so that the date is set against this row's limits and not those left by the
    // row shown before.
    picker->setMaximumDate(dates.maximumDate);
    picker->setMinimumDate(dates.minimumDate);
    // With neither a date nor a start date the picker stands on now, yet the row stays empty and
    // the title below shows the placeholder.
    picker->setDate(dates.date.value_or(dates.defaultDateToStart.value_or(pf::Date::now())));
    updateTitle(dates.date);
}

void NFBDateCell::dateChanged() {
    const pf::Date date = requirePicker()->date();
    auto& row = dateRow();
    row.date = date;
    updateTitle(date);
    // Called after the row and title are updated, so a block that reads the row finds the new
    // date.
    if (row.valueChangedBlock) {
        row.valueChangedBlock(std::any(date));
    }
    someDataHasChanged();
}

void NFBDateCell::pickerWillShow() {
    // Runs the whole change path, callback included, even if the row already had this date.
    dateChanged();
}

void NFBDateCell::updateTitle(std::optional<pf::Date> date) {
    auto& row = dateRow();
    if (date) {
        setTitle(formatDay(*date, row.dateStyle));
        return;
    }
    if (nkTitleLabel) {
        nk::setNkText(*nkTitleLabel, row.placeholder);
        nkTitleLabel->setTextColor(row.theme->placeholderColor);
    }
}

NFBDateRow& NFBDateCell::dateRow() const {
    // A null row fails the cast too and ends in the same error.
    auto* row = dynamic_cast<NFBDateRow*>(currentAssociatedRow.get());
    if (!row) {
        pf::fatal("NFBDateCell: the cell's row is not an NFBDateRow");
    }
    return *row;
}

std::shared_ptr<pf::UIDatePicker> NFBDateCell::requirePicker() const {
    auto picker = datePickerView.lock();
    if (!picker) {
        pf::fatal("NFBDateCell: datePickerView is not connected");
    }
    return picker;
}
