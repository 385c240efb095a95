/*
 * Builds the nibs of the four inline picker cells in code and registers them by name. They share
 * one layout, a vertical stack with the standard line and its buttons above the picker area. The
 * date cell gets its picker right there, while a wheel cell gets an empty view that it fills
 * itself when it wakes, so the makers must connect that outlet first.
 */
#include "DORavuZuzodad/rows/NFBPickerCellNibs.hpp"

#include <functional>
#include <memory>
#include <vector>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBNibBuilding.hpp"
#include "DORavuZuzodad/rows/NFBDateCell.hpp"
#include "DORavuZuzodad/rows/NFBDistanceCell.hpp"
#include "DORavuZuzodad/rows/NFBDurationCell.hpp"
#include "DORavuZuzodad/rows/NFBMultipleValuePickerCell.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIDatePicker.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/core/UIView.hpp"

namespace nfb {

namespace {

// A cell of class `Cell` with the common layout and `picker` as the area under the row.
template <class Cell>
std::shared_ptr<Cell> makePickerCell(const std::shared_ptr<pf::UIView>& picker) {
    auto cell = pf::UIView::make<Cell>(pf::Rect(0, 0, 320, pf::UITableViewCell::kDefaultHeight));
    auto column = makeStack(pf::UILayoutConstraintAxis::vertical, 0);
    const auto standard = makeStandardLine(*cell, 0);

    auto buttons = makeStack(pf::UILayoutConstraintAxis::horizontal, 0);
    auto edit = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::system);
    auto done = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::system);
    buttons->addArrangedSubview(edit);
    buttons->addArrangedSubview(done);
    // Both buttons send the same action, so doneButtonPressed runs for a tap on either one.
    for (const auto& button : {edit, done}) {
        button->addTarget(cell, PF_SELECTOR(NFBEditableCell, doneButtonPressed),
                          pf::UIControlEvents::touchUpInside);
    }

    // Appended after what makeStandardLine() put there, so the buttons stand at the end of the
    // line.
    standard.line->addArrangedSubview(buttons);
    column->addArrangedSubview(standard.line);
    column->addArrangedSubview(picker);
    pinInsideContent(*cell, column, 6);

    cell->editButton = edit;
    cell->doneButton = done;
    cell->editButtonStack = buttons;
    return cell;
}

std::vector<std::shared_ptr<pf::UIView>> makeDateCell(const std::shared_ptr<pf::UIResponder>&) {
    auto picker = pf::UIView::make<pf::UIDatePicker>();
    auto cell = makePickerCell<NFBDateCell>(picker);
    cell->datePickerView = picker;
    return {cell};
}

// A cell whose wheels sit in an empty placeholder view under the row.
template <class Cell>
std::vector<std::shared_ptr<pf::UIView>> makeWheelCell(const std::shared_ptr<pf::UIResponder>&) {
    auto placeholder = pf::UIView::make<pf::UIView>();
    auto cell = makePickerCell<Cell>(placeholder);
    // The outlet is weak; the cell's vertical stack keeps the placeholder alive once this function
    // returns.
    cell->pickerViewPlaceholder = placeholder;
    return {cell};
}

}  // namespace

void registerPickerCellNibs() {
    registerLibraryNib(kNFBDateCellNibName, makeDateCell);
    registerLibraryNib(kNFBDurationCellNibName, makeWheelCell<NFBDurationCell>);
    registerLibraryNib(kNFBDistanceCellNibName, makeWheelCell<NFBDistanceCell>);
    // The row returns this same name as its identifier, and the cell's set-up stops the program on
    // a row of another class, so each name must stay paired with its own cell class. This function
    // runs again for each new row and must bear repeated calls.
    registerLibraryNib(kNFBMultipleValuePickerCellNibName, makeWheelCell<NFBMultipleValuePickerCell>);
}

}  // namespace nfb
