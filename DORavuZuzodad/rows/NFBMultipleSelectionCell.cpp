/*
 * Builds the check circle cell in code and runs its toggle. Set-up draws the circle from the row's
 * isSelected(), while a toggle never draws it directly: it reports the negated answer and then
 * reloads the section, which brings the new state to the screen. The cell keeps no selection of
 * its own, so the owner's model must already give the new answer when valueChangedBlock returns.
 */
#include "DORavuZuzodad/rows/NFBMultipleSelectionCell.hpp"

#include <algorithm>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBEditableTableViewController.hpp"
#include "DORavuZuzodad/form/NFBNibBuilding.hpp"
#include "DORavuZuzodad/rows/NFBMultipleSelectionRow.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/ui/core/UIStackView.hpp"

namespace {

// The same text as NFBMultipleSelectionRow::nkfIdentifier(); the two must change together.
constexpr const char* kNibName = "NFBMultipleSelection";
constexpr pf::CGFloat kCircleSide = 24;
constexpr pf::CGFloat kButtonSide = 44;

// [check circle, title over subtitle] between the margins, the button over the circle.
std::vector<std::shared_ptr<pf::UIView>> makeMultipleSelectionCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<NFBMultipleSelectionCell>(pf::Rect(0, 0, 320, 44));
    const auto& content = cell->contentView();

    const auto image = nfb::makeSizedImageView(kCircleSide);
    const auto& circle = image.view;
    circle->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(circle);

    const auto titles = nfb::makeTitleStack();
    const auto& texts = titles.stack;
    texts->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(texts);

    // Added after the circle, so the button lies above it and receives the touches there.
    auto button = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::custom);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(button);
    button->addTarget(cell, PF_SELECTOR(NFBMultipleSelectionCell, selectionButtonPressed),
                      pf::UIControlEvents::touchUpInside);

    // With these constants the circle spans 15 to 39 points from the leading edge, the button,
    // centred on it, 5 to 49, and the texts start at 51, so the touch area does not reach the
    // texts.
    auto left = circle->leadingAnchor().constraint(content->leadingAnchor(), 15);
    auto right = content->trailingAnchor().constraint(texts->trailingAnchor(), 10);
    content->addConstraints({
        left,
        right,
        circle->centerYAnchor().constraint(content->centerYAnchor()),
        texts->leadingAnchor().constraint(circle->trailingAnchor(), 12),
        texts->topAnchor().constraint(content->topAnchor(), 8),
        content->bottomAnchor().constraint(texts->bottomAnchor(), 8),
        button->centerXAnchor().constraint(circle->centerXAnchor()),
        button->centerYAnchor().constraint(circle->centerYAnchor()),
        button->widthAnchor().constraint(kButtonSide),
        button->heightAnchor().constraint(kButtonSide),
    });

    cell->nkTitleLabel = titles.title;
    cell->nkSubTitleLabel = titles.subtitle;
    nfb::connectImage(*cell, image);
    cell->leftContentConstraint = left;
    cell->rightContentConstraint = right;
    // The outlet is weak: the button lives on as a subview of the content view.
    cell->noSelectionButton = button;
    return {cell};
}

}  // namespace

void NFBMultipleSelectionCell::registerNibs() {
    nfb::registerLibraryNib(kNibName, makeMultipleSelectionCell);
}

void NFBMultipleSelectionCell::awakeFromNib() {
    NFBCell::awakeFromNib();
    // A nib may leave the image view out; the layout and configureImageView() skip it in the same
    // way.
    if (!nkImageView) {
        return;
    }
    nkImageView->setBackgroundColor(pf::UIColor::clear());
    nkImageView->layer()->setBorderWidth(0);
    // Later set-ups change only the image and the border width, so the colours set here serve both
    // states.
    nkImageView->layer()->setBorderColor(pf::UIColor::lightGray());
    nkImageView->setTintColor(NKUIDefaultAppearanceManager::shared()->mainColor());
}

void NFBMultipleSelectionCell::layoutSubviews() {
    NFBCell::layoutSubviews();
    if (nkImageView) {
        // The circle's frame comes from the content view's constraints: place it first.
        contentView()->layoutIfNeeded();
        // Half the laid-out height turns a square view into a circle: 24 points give a radius of
        // 12. Reading the frame keeps this right for a host nib with another size.
        nkImageView->layer()->setCornerRadius(nkImageView->frame().height() / 2);
    }
}

void NFBMultipleSelectionCell::setup(const std::shared_ptr<NFBRow>& row,
                                     const std::shared_ptr<NFBStandardTableViewController>& controller,
                                     bool isEditing) {
    NFBCell::setup(row, controller, isEditing);
    auto selection = std::dynamic_pointer_cast<NFBMultipleSelectionRow>(row);
    if (!selection) {
        pf::fatal("NFBMultipleSelectionCell: set up with a row that is not an NFBMultipleSelectionRow");
    }
    auto button = noSelectionButton.lock();
    if (!button) {
        pf::fatal("NFBMultipleSelectionCell: the nib connects no noSelectionButton");
    }
    // Written at every set-up, so a reused cell does not keep the identifier of its former row.
    button->accessibilityIdentifier = selection->selectionButtonAccessibilityId.value_or("");
    // Rows made with the five-argument constructor have a block, the caller's or the default
    // toggle, so the button stays hidden for them unless the block is cleared later.
    button->setHidden(static_cast<bool>(selection->selectionBlock));
    configureImageView(selection->isSelected());
}

void NFBMultipleSelectionCell::configureImageView(bool selected) {
    if (!nkImageView) {
        return;
    }
    // Both branches set the image and the border, because a reused cell may still show the other
    // state.
    if (selected) {
        nkImageView->setImage(DORavuZuzodadImage("SelectionCheckmark"));
        nkImageView->layer()->setBorderWidth(0);
    } else {
        nkImageView->setImage(std::nullopt);
        nkImageView->layer()->setBorderWidth(0.5);
    }
}

void NFBMultipleSelectionCell::selectionButtonPressed(pf::NSObject&) {
    // This shared pointer keeps the row alive while the owner's block runs, even if the block
    // replaces the form's rows.
    auto row = std::dynamic_pointer_cast<NFBMultipleSelectionRow>(currentAssociatedRow);
    if (!row) {
        pf::fatal("NFBMultipleSelectionCell: a toggle on a cell without an NFBMultipleSelectionRow");
    }
    // The scope counts only inside an editable form. A listed state ends the toggle before
    // anything is reported, reloaded or marked; elsewhere the toggle goes on.
    if (auto editable = editableParentViewController()) {
        const auto& scope = row->selectionOutOfScope;
        if (std::find(scope.begin(), scope.end(), editable->state()) != scope.end()) {
            return;
        }
    }
    if (row->valueChangedBlock) {
        // A copy: the owner may replace the row's blocks while handling the change.
        auto block = row->valueChangedBlock;
        // The new state is worked out from the owner's present answer: a row without
        // isSelectedBlock counts as not selected and so reports true at each toggle.
        block(std::any(!row->isSelected()));
    }
    // The whole section is reloaded because the owner may change other rows' answers along with
    // this one. For section 2 with three rows the paths are rows 0, 1 and 2 of that section.
    // Without a controller or an index path the reload is skipped, but the change is still marked.
    if (auto controller = parentController.lock()) {
        if (auto indexPath = controller->indexPath(*row)) {
            auto table = controller->tableView();
            const long count = controller->numberOfRowsInSection(*table, indexPath->section);
            std::vector<pf::IndexPath> paths;
            for (long i = 0; i < count; ++i) {
                paths.push_back(pf::IndexPath::forRow(i, indexPath->section));
            }
            table->reloadRows(paths, pf::UITableViewRowAnimation::none);
        }
    }
    someDataHasChanged();
}
