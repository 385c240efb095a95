#include "DORavuZuzodad/rows/NFBActionCell.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/rows/NFBActionRow.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"

namespace {

// A vertical outer stack between the margins holding one line of [icon, title]; the outer
// stack's alignment places that line across the cell.
std::vector<std::shared_ptr<pf::UIView>> makeActionCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<NFBActionCell>();
    const auto& content = cell->contentView();

    auto outer = pf::UIView::make<pf::UIStackView>();
    outer->setAxis(pf::UILayoutConstraintAxis::vertical);
    outer->setAlignment(pf::UIStackViewAlignment::center);
    outer->setSpacing(2);
    outer->setTranslatesAutoresizingMaskIntoConstraints(false);

    auto line = pf::UIView::make<pf::UIStackView>();
    line->setAxis(pf::UILayoutConstraintAxis::horizontal);
    line->setAlignment(pf::UIStackViewAlignment::center);
    line->setSpacing(8);
    auto icon = pf::UIView::make<pf::UIImageView>();
    auto width = icon->widthAnchor().constraint(24.0);
    auto height = icon->heightAnchor().constraint(24.0);
    icon->addConstraints({width, height});
    auto title = pf::UIView::make<pf::UILabel>();
    title->setNumberOfLines(0);
    line->addArrangedSubview(icon);
    line->addArrangedSubview(title);

    auto error = pf::UIView::make<pf::UILabel>();
    outer->addArrangedSubview(line);
    outer->addArrangedSubview(error);
    content->addSubview(outer);

    auto left = outer->leadingAnchor().constraint(content->leadingAnchor(), 15);
    auto right = content->trailingAnchor().constraint(outer->trailingAnchor(), 10);
    content->addConstraints({left, right, outer->topAnchor().constraint(content->topAnchor(), 4),
                             content->bottomAnchor().constraint(outer->bottomAnchor(), 4)});

    cell->nkTitleLabel = title;
    cell->nkImageView = icon;
    cell->errorLabel = error;
    cell->leftContentConstraint = left;
    cell->rightContentConstraint = right;
    cell->imageConstraintWidth = width;
    cell->imageConstraintHeight = height;
    cell->firstLevelStack = outer;
    return {cell};
}

}  // namespace

NFBActionCell::NFBActionCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : NFBCell(style, std::move(reuseIdentifier)) {}

NFBActionCell::NFBActionCell(const pf::Rect& frame) : NFBCell(frame) {}

NFBActionCell::~NFBActionCell() = default;

void NFBActionCell::registerNib() {
    nfb::registerLibraryNib(kNFBActionCellIdentifier, makeActionCell);
}

void NFBActionCell::setup(const std::shared_ptr<NFBRow>& row,
                          const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) {
    NFBCell::setup(row, controller, isEditing);
    auto* actionRow = dynamic_cast<NFBActionRow*>(row.get());
    if (actionRow == nullptr) {
        pf::fatal("NFBActionCell: the row is not an NFBActionRow");
    }
    const pf::UIColor color = actionRow->actionColor.value_or(nk::main());
    if (nkTitleLabel) {
        nkTitleLabel->setTextColor(color);
    }
    if (nkImageView) {
        nkImageView->setTintColor(color);
    }
    if (auto stack = firstLevelStack.lock()) {
        stack->setAlignment(actionRow->alignement);
    }
    setAccessoryType(pf::UITableViewCellAccessoryType::none);
}
