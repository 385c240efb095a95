/*
 * Builds the action cell's view tree in code and dresses it for a row at each set-up.
 * registerNib() hands makeActionCell to the library's nib registry, and the builder connects the
 * outlets that setup() later writes through. A cell may be reused for another row, so setup()
 * writes colour, alignment and accessory each time instead of relying on what the builder left.
 */
#include "DORavuZuzodad/rows/NFBActionCell.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBNibBuilding.hpp"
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

    auto outer = nfb::makeStack(pf::UILayoutConstraintAxis::vertical, 2, pf::UIStackViewAlignment::center);
    auto line = nfb::makeStack(pf::UILayoutConstraintAxis::horizontal, 8, pf::UIStackViewAlignment::center);
    const auto icon = nfb::makeSizedImageView(24);
    auto title = nfb::makeWrappingLabel();
    line->addArrangedSubview(icon.view);
    line->addArrangedSubview(title);

    auto error = pf::UIView::make<pf::UILabel>();
    outer->addArrangedSubview(line);
    outer->addArrangedSubview(error);
    nfb::pinInsideContent(*cell, outer, 4);

    // setup() reaches the views only through these outlets, so a view left unconnected here would
    // stay without the row's colour or alignment.
    cell->nkTitleLabel = title;
    nfb::connectImage(*cell, icon);
    cell->errorLabel = error;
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
    // The base set-up has to come first: run after the lines below, it could give the accessory
    // back to a row with a selection block.
    NFBCell::setup(row, controller, isEditing);
    auto* actionRow = dynamic_cast<NFBActionRow*>(row.get());
    if (actionRow == nullptr) {
        pf::fatal("NFBActionCell: the row is not an NFBActionRow");
    }
    // A row without a colour still gets one written, so a reused cell does not keep the previous
    // row's colour.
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
