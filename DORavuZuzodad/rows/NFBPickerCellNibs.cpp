#include "DORavuZuzodad/rows/NFBPickerCellNibs.hpp"

#include <functional>
#include <memory>
#include <vector>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/rows/NFBDateCell.hpp"
#include "DORavuZuzodad/rows/NFBDistanceCell.hpp"
#include "DORavuZuzodad/rows/NFBDurationCell.hpp"
#include "DORavuZuzodad/rows/NFBMultipleValuePickerCell.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIDatePicker.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/core/UIView.hpp"

namespace nfb {

namespace {

constexpr pf::CGFloat kImageSide = 30;

// A cell of class `Cell` with the common layout and `picker` as the area under the row.
template <class Cell>
std::shared_ptr<Cell> makePickerCell(const std::shared_ptr<pf::UIView>& picker) {
    auto cell = pf::UIView::make<Cell>(pf::Rect(0, 0, 320, pf::UITableViewCell::kDefaultHeight));
    const auto& content = cell->contentView();

    auto column = pf::UIView::make<pf::UIStackView>();
    column->setAxis(pf::UILayoutConstraintAxis::vertical);
    column->setAlignment(pf::UIStackViewAlignment::fill);
    column->setSpacing(0);
    column->setTranslatesAutoresizingMaskIntoConstraints(false);

    auto line = pf::UIView::make<pf::UIStackView>();
    line->setAxis(pf::UILayoutConstraintAxis::horizontal);
    line->setAlignment(pf::UIStackViewAlignment::center);
    line->setSpacing(8);

    auto image = pf::UIView::make<pf::UIImageView>();
    auto imageWidth = image->widthAnchor().constraint(kImageSide);
    auto imageHeight = image->heightAnchor().constraint(kImageSide);
    image->addConstraints({imageWidth, imageHeight});

    auto texts = pf::UIView::make<pf::UIStackView>();
    texts->setAxis(pf::UILayoutConstraintAxis::vertical);
    texts->setSpacing(2);
    auto title = pf::UIView::make<pf::UILabel>();
    title->setNumberOfLines(0);
    auto subtitle = pf::UIView::make<pf::UILabel>();
    subtitle->setNumberOfLines(0);
    auto error = pf::UIView::make<pf::UILabel>();
    error->setNumberOfLines(0);
    for (const auto& label : {title, subtitle, error}) {
        texts->addArrangedSubview(label);
    }

    auto buttons = pf::UIView::make<pf::UIStackView>();
    buttons->setAxis(pf::UILayoutConstraintAxis::horizontal);
    auto edit = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::system);
    auto done = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::system);
    buttons->addArrangedSubview(edit);
    buttons->addArrangedSubview(done);
    for (const auto& button : {edit, done}) {
        button->addTarget(cell, PF_SELECTOR(NFBEditableCell, doneButtonPressed),
                          pf::UIControlEvents::touchUpInside);
    }

    line->addArrangedSubview(image);
    line->addArrangedSubview(texts);
    line->addArrangedSubview(buttons);
    column->addArrangedSubview(line);
    column->addArrangedSubview(picker);
    content->addSubview(column);

    auto left = column->leadingAnchor().constraint(content->leadingAnchor(), 15);
    auto right = content->trailingAnchor().constraint(column->trailingAnchor(), 10);
    content->addConstraints({left, right, column->topAnchor().constraint(content->topAnchor(), 6),
                             content->bottomAnchor().constraint(column->bottomAnchor(), 6)});

    cell->nkTitleLabel = title;
    cell->nkSubTitleLabel = subtitle;
    cell->nkImageView = image;
    cell->errorLabel = error;
    cell->leftContentConstraint = left;
    cell->rightContentConstraint = right;
    cell->imageConstraintWidth = imageWidth;
    cell->imageConstraintHeight = imageHeight;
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
    cell->pickerViewPlaceholder = placeholder;
    return {cell};
}

}  // namespace

void registerPickerCellNibs() {
    registerLibraryNib(kNFBDateCellNibName, makeDateCell);
    registerLibraryNib(kNFBDurationCellNibName, makeWheelCell<NFBDurationCell>);
    registerLibraryNib(kNFBDistanceCellNibName, makeWheelCell<NFBDistanceCell>);
    registerLibraryNib(kNFBMultipleValuePickerCellNibName, makeWheelCell<NFBMultipleValuePickerCell>);
}

}  // namespace nfb
