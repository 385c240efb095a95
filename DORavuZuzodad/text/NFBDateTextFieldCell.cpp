/*
 * Keeps a form row's date, a date picker and a text field in step. setup() carries the row's
 * usable dates into the picker and the field; dateChanged() and clearValue() carry changes back to
 * the row, then to its callback, then to the form. The cell must have woken from its nib before
 * setup(), since that is where the picker is made, and its associated row must be a date row. The
 * toolbar is chosen from the cell's place in the form.
 */
#include "DORavuZuzodad/text/NFBDateTextFieldCell.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBEditableTableViewController.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/core/Selector.hpp"

// clearText arrives as a plain string, so a row built this way starts with one set and its toolbar
// gets the clear button.
NFBDateTextFieldRow::NFBDateTextFieldRow(std::optional<pf::Date> date, std::optional<pf::Date> minDate,
                                         std::optional<pf::Date> maxDate,
                                         std::optional<std::string> placeholder,
                                         std::optional<std::string> subtitle, std::string clearText,
                                         ValueChangedBlock changedValueBlock)
    : NFBDateTextFieldRow() {
    this->date = date;
    minimumDate = minDate;
    maximumDate = maxDate;
    this->placeholder = std::move(placeholder);
    this->subtitle = std::move(subtitle);
    this->clearText = std::move(clearText);
    valueChangedBlock = std::move(changedValueBlock);
}

// The row's own dates stay untouched; callers get a separate set, which is what the cell displays.
nfb::RowDates NFBDateTextFieldRow::usableDates() const {
    return nfb::usableRowDates("NFBDateTextFieldRow", {date, minimumDate, maximumDate, defaultDateToStart},
                               m_saidUnusableDates);
}

std::string NFBDateTextFieldCell::formatDay(pf::Date date, pf::DateFormatter::Style style) {
    return pf::DateFormatter(style, pf::DateFormatter::Style::None).string(date);
}

NFBDateTextFieldRow& NFBDateTextFieldCell::dateRow() const {
    // The cast gives null both for a missing row and for a row of another type, so either one ends
    // in the fatal error.
    auto* row = dynamic_cast<NFBDateTextFieldRow*>(currentAssociatedRow.get());
    if (row == nullptr) {
        pf::fatal("NFBDateTextFieldCell: the cell needs a date row");
    }
    return *row;
}

pf::UIDatePicker& NFBDateTextFieldCell::picker() const {
    if (!datePickerView) {
        pf::fatal("NFBDateTextFieldCell: the cell has no date picker");
    }
    return *datePickerView;
}

void NFBDateTextFieldCell::awakeFromNib() {
    NFBTextFieldCell::awakeFromNib();
    datePickerView = pf::UIView::make<pf::UIDatePicker>();
    datePickerView->setDatePickerMode(pf::UIDatePicker::Mode::date);
    // shared_from_this() needs a cell already owned by a shared_ptr, so this registration cannot
    // move into a constructor.
    datePickerView->addTarget(shared_from_this(), PF_SELECTOR(NFBDateTextFieldCell, dateChanged),
                              pf::UIControlEvents::valueChanged);
    auto& f = field();
    f.setInputView(datePickerView);
    nk::addFullScreenView(f, pf::UIView::make(), pf::EdgeInsets{});
    f.setTintColor(pf::UIColor::clear());
}

void NFBDateTextFieldCell::setup(const std::shared_ptr<NFBRow>& row,
                                 const std::shared_ptr<NFBStandardTableViewController>& controller,
                                 bool isEditing) {
    NFBTextFieldCell::setup(row, controller, isEditing);
    auto& r = dateRow();
    const auto dates = r.usableDates();
    auto& p = picker();
    // The bounds go in before the date, so the date is set against this row's range and not
    // against that of a row shown earlier.
    p.setMaximumDate(dates.maximumDate);
    p.setMinimumDate(dates.minimumDate);
    auto& f = field();
    f.setText(dates.date ? std::optional(formatDay(*dates.date, r.dateStyle)) : std::nullopt);
    f.setClearButtonMode(pf::UITextFieldViewMode::never);
    // Falls back from the row's date to the default start date, then to the current time. A
    // fallback appears only in the picker; the field stays empty.
    p.setDate(dates.date.value_or(dates.defaultDateToStart.value_or(pf::Date::now())));
}

void NFBDateTextFieldCell::dateChanged() {
    auto& r = dateRow();
    const pf::Date picked = picker().date();
    // Opening the picker also lands here, so an unchanged date must not be reported again. A row
    // without a date passes this check: if its picker stands on a default of 1 May, merely opening
    // it stores and reports 1 May.
    if (r.date && *r.date == picked) {
        return;
    }
    field().setText(formatDay(picked, r.dateStyle));
    // Stored before the callback runs, so a callback that reads the row sees the new date.
    r.date = picked;
    if (r.valueChangedBlock) {
        r.valueChangedBlock(std::any(picked));
    }
    someDataHasChanged();
}

void NFBDateTextFieldCell::clearValue() {
    auto& r = dateRow();
    field().setText(std::nullopt);
    r.date.reset();
    if (r.valueChangedBlock) {
        // An empty any means that there is no date, whereas dateChanged() sends one holding a
        // pf::Date, so receivers must check before casting. The picker keeps its position, and the
        // next opening writes that date into the row again.
        r.valueChangedBlock(std::any());
    }
    someDataHasChanged();
}

void NFBDateTextFieldCell::closeButtonHasBeenPressed() {
    // Inside an editable form the form ends the editing; without one, the cell just leaves its own
    // edit mode.
    if (auto editable = editableParentViewController()) {
        editable->deselectAll(std::nullopt);
        return;
    }
    setEditMode(false, true);
}

void NFBDateTextFieldCell::manageGoToNextField() {
    auto& r = dateRow();
    auto self = shared_from_this();
    std::vector<std::shared_ptr<pf::UIBarButtonItem>> items;
    if (r.clearText) {
        items.push_back(std::make_shared<pf::UIBarButtonItem>(*r.clearText, pf::UIBarButtonItemStyle::done,
                                                              self,
                                                              PF_SELECTOR(NFBDateTextFieldCell, clearValue)));
    }
    // The flexible space keeps the clear button apart from the button that follows.
    items.push_back(std::make_shared<pf::UIBarButtonItem>(pf::UIBarButtonSystemItem::flexibleSpace, nullptr,
                                                          std::nullopt));
    auto button = [&self](const char* key, pf::Selector action) {
        return std::make_shared<pf::UIBarButtonItem>(DORavuZuzodadLocalizedString(key),
                                                     pf::UIBarButtonItemStyle::done, self, std::move(action));
    };
    if (hasNextField()) {
        items.push_back(
            button("nfb.validation.toolBar.nextButton", PF_SELECTOR(NFBTextFieldCell, goToNextField)));
    } else {
        auto editable = editableParentViewController();
        // Without an editable parent this is false, so the last field gets Close rather than Done.
        const bool creates = editable && editable->shouldSaveWhenLastEditableFieldIsPopulated();
        items.push_back(creates ? button("nfb.validation.toolBar.doneButton",
                                         PF_SELECTOR(NFBTextFieldCell, lastReturnKeyHasBeenPressed))
                                : button("nfb.validation.toolBar.closeButton",
                                         PF_SELECTOR(NFBDateTextFieldCell, closeButtonHasBeenPressed)));
    }
    if (items.size() > 1) {
        field().setInputAccessoryView(toolbar(std::move(items)));
    }
}
