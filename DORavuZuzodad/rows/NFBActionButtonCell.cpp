/*
 * Builds the action-button cell in code, registers that builder as the library's nib, and fills
 * the cell from its row. The builder makes the stacks and connects the outlets; awakeFromNib wires
 * the button; setup then runs for each row shown and passes layout, style, colour, title and font
 * on. A press goes the other way, from the button through buttonHasBeenPressed to the block of the
 * row the cell currently shows.
 */
#include "DORavuZuzodad/rows/NFBActionButtonCell.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBNibBuilding.hpp"
#include "DORavuZuzodad/rows/NFBActionButtonRow.hpp"
#include "DORavuZuzodad/rows/UIStackViewIsEmpty.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/Selector.hpp"

namespace {

// Outer stack between the margins: [standard stack [image, label stack [title, subtitle,
// message]], button stack [button]].
std::vector<std::shared_ptr<pf::UIView>> makeActionButtonCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<NFBActionButtonCell>();

    auto outer = nfb::makeStack(pf::UILayoutConstraintAxis::vertical, 8);
    const auto standard = nfb::makeStandardLine(*cell);

    auto buttons = nfb::makeStack(pf::UILayoutConstraintAxis::vertical, 0);
    auto button = pf::UIView::make<NFBActionButton>();
    // A starting font; setup replaces it with the one from the row's theme.
    button->titleLabel()->setFont(pf::UIFont::boldSystem(15));
    buttons->addArrangedSubview(button);

    outer->addArrangedSubview(standard.line);
    outer->addArrangedSubview(buttons);
    nfb::pinInsideContent(*cell, outer, 8);

    cell->firstLevelStack = outer;
    cell->button = button;
    // The cell holds this stack and the button stack weakly: once the local pointers are gone,
    // they live on through the outer stack that contains them.
    cell->standardStack = standard.line;
    cell->labelStack = standard.texts;
    cell->buttonStack = buttons;
    return {cell};
}

}  // namespace

NFBActionButtonCell::NFBActionButtonCell(pf::UITableViewCellStyle style,
                                         std::optional<std::string> reuseIdentifier)
    : NFBCell(style, std::move(reuseIdentifier)) {}

NFBActionButtonCell::NFBActionButtonCell(const pf::Rect& frame) : NFBCell(frame) {}

NFBActionButtonCell::~NFBActionButtonCell() = default;

void NFBActionButtonCell::registerNib() {
    nfb::registerLibraryNib(kNFBActionButtonCellIdentifier, makeActionButtonCell);
}

// The target is added here and not in setup, which runs again whenever the cell is given a row. It
// stands beside the button's own target, so a touch runs the button's block as well, if a host set
// one.
void NFBActionButtonCell::awakeFromNib() {
    NFBCell::awakeFromNib();
    if (button) {
        button->addTarget(shared_from_this(), PF_SELECTOR(NFBActionButtonCell, buttonHasBeenPressed),
                          pf::UIControlEvents::touchUpInside);
    }
}

void NFBActionButtonCell::setupLayout(NFBActionRowLayout layout) {
    if (!firstLevelStack) {
        return;
    }
    switch (layout) {
        case NFBActionRowLayout::horizontal:
            firstLevelStack->setAxis(pf::UILayoutConstraintAxis::horizontal);
            firstLevelStack->setAlignment(pf::UIStackViewAlignment::center);
            break;
        case NFBActionRowLayout::verticalCenter:
            firstLevelStack->setAxis(pf::UILayoutConstraintAxis::vertical);
            firstLevelStack->setAlignment(pf::UIStackViewAlignment::center);
            break;
        case NFBActionRowLayout::verticalFull:
            firstLevelStack->setAxis(pf::UILayoutConstraintAxis::vertical);
            firstLevelStack->setAlignment(pf::UIStackViewAlignment::fill);
            break;
    }
}

void NFBActionButtonCell::setup(const std::shared_ptr<NFBRow>& row,
                                const std::shared_ptr<NFBStandardTableViewController>& controller,
                                bool isEditing) {
    NFBCell::setup(row, controller, isEditing);
    auto* buttonRow = dynamic_cast<NFBActionButtonRow*>(row.get());
    // The cast gives null for a row of any other class, so a wrong pairing of row and cell stops
    // here before its fields are read.
    if (buttonRow == nullptr) {
        pf::fatal("NFBActionButtonCell: the row is not an NFBActionButtonRow");
    }
    setupLayout(buttonRow->layout);
    setAccessoryType(pf::UITableViewCellAccessoryType::none);
    auto standard = standardStack.lock();
    if (!labelStack || !standard) {
        pf::fatal("NFBActionButtonCell: the nib connects no label stack or no standard stack");
    }
    // The label stack must come first, because it is itself a view of the standard stack. With no
    // image and no visible label, it is hidden here, the standard stack then counts as empty too,
    // and the button stands alone.
    labelStack->setHidden(nfb::isEmpty(*labelStack));
    standard->setHidden(nfb::isEmpty(*standard));
    if (!button) {
        return;
    }
    // Style and colour are only stored here; the button draws them at its next layout pass.
    button->style = buttonRow->style;
    button->mainColor = buttonRow->actionColor;
    if (const auto& label = button->titleLabel()) {
        // Resolved at each set-up, so a text style in the theme follows the preferred text size.
        label->setFont(buttonRow->theme->buttonTextAttribute->preferredFont());
    }
    button->setTitle(buttonRow->actionTitle, pf::UIControlState::normal);
    // Must follow the font change, since the insets derive from the title font's size; earlier,
    // they would fit the font of the previous set-up.
    button->adjustEdge();
}

void NFBActionButtonCell::buttonHasBeenPressed() {
    // Null both when the cell has no row and when the row is of another class.
    auto* row = dynamic_cast<NFBActionButtonRow*>(currentAssociatedRow.get());
    if (row == nullptr) {
        pf::fatal("NFBActionButtonCell: the button was pressed in a cell without an action-button row");
    }
    if (row->actionBlock) {
        // Copies: the block may replace the row's block or the cell's row.
        const auto held = currentAssociatedRow;
        auto block = row->actionBlock;
        block();
    }
}
