/*
 * Builds the standard cell's two nibs, which differ in the axis of their text stack, and arranges
 * a cell for its row at set-up. The nibs fix only a starting order; setup() moves the labels and
 * the image inside their stacks to follow the row's layout, then puts in the placeholder if the
 * title is empty.
 */
#include "DORavuZuzodad/rows/NFBStandardCell.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBNibBuilding.hpp"
#include "DORavuZuzodad/rows/NFBStandardRow.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "NKExtensions/ui/UILabelHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/core/UIStackView.hpp"

namespace {

// [image, texts] between the margins; the texts stack is vertical or horizontal.
std::shared_ptr<NFBStandardCell> makeStandardCell(pf::UILayoutConstraintAxis textsAxis) {
    auto cell = pf::UIView::make<NFBStandardCell>(pf::Rect(0, 0, 320, 44));

    auto row = nfb::makeStack(pf::UILayoutConstraintAxis::horizontal, 10, pf::UIStackViewAlignment::center);
    const auto image = nfb::makeSizedImageView(30);

    const auto texts = nfb::makeTitleStack();
    texts.stack->setAxis(textsAxis);
    // Side by side, the labels share the width equally: two labels in a stack 208 points wide get
    // (208 - 8) / 2 = 100 points each.
    if (textsAxis == pf::UILayoutConstraintAxis::horizontal) {
        texts.stack->setSpacing(8);
        texts.stack->setDistribution(pf::UIStackViewDistribution::fillEqually);
    }

    row->addArrangedSubview(image.view);
    row->addArrangedSubview(texts.stack);
    nfb::pinInsideContent(*cell, row, 8);

    cell->nkTitleLabel = texts.title;
    cell->nkSubTitleLabel = texts.subtitle;
    nfb::connectImage(*cell, image);
    return cell;
}

// Moves `view` to `index` of `stack` (insertArrangedSubview of a view already there moves it).
void moveTo(pf::UIStackView& stack, const std::shared_ptr<pf::UIView>& view, std::size_t index) {
    stack.insertArrangedSubview(view, index);
}

}  // namespace

void NFBStandardCell::registerNibs() {
    nfb::registerLibraryNib("NFBStandardVertical", [](const std::shared_ptr<pf::UIResponder>&) {
        return std::vector<std::shared_ptr<pf::UIView>>{
            makeStandardCell(pf::UILayoutConstraintAxis::vertical)};
    });
    nfb::registerLibraryNib("NFBStandardHorizontal", [](const std::shared_ptr<pf::UIResponder>&) {
        return std::vector<std::shared_ptr<pf::UIView>>{
            makeStandardCell(pf::UILayoutConstraintAxis::horizontal)};
    });
}

void NFBStandardCell::setup(const std::shared_ptr<NFBRow>& row,
                            const std::shared_ptr<NFBStandardTableViewController>& controller,
                            bool isEditing) {
    NFBCell::setup(row, controller, isEditing);
    auto standard = std::dynamic_pointer_cast<NFBStandardRow>(row);
    if (!standard) {
        // A null row ends here too, since the cast of a null pointer is null.
        pf::fatal("NFBStandardCell: set up with a row that is not an NFBStandardRow");
    }
    const NKFStandardLayout& layout = standard->layoutOption;

    // The stacks are found through the views' superviews, so a host nib that places its labels
    // outside a stack view keeps its own arrangement.
    auto texts =
        nkTitleLabel ? std::dynamic_pointer_cast<pf::UIStackView>(nkTitleLabel->superview()) : nullptr;
    if (texts && nkSubTitleLabel) {
        const auto& first = layout.titleFirst() ? nkTitleLabel : nkSubTitleLabel;
        const auto& second = layout.titleFirst() ? nkSubTitleLabel : nkTitleLabel;
        // Moving one label is enough, as the other slides behind it: [title, subtitle] becomes
        // [subtitle, title] when the subtitle goes to 0. It is repeated at each set-up because a
        // reused cell may still have the order of another row.
        moveTo(*texts, first, 0);
        if (layout.isHorizontal()) {
            first->setTextAlignment(pf::NSTextAlignment::left);
            second->setTextAlignment(pf::NSTextAlignment::right);
        }
        auto images =
            nkImageView ? std::dynamic_pointer_cast<pf::UIStackView>(nkImageView->superview()) : nullptr;
        if (images) {
            const std::size_t count = images->arrangedSubviews().size();
            // The count includes the image itself, so the last place is count - 1: with [image,
            // texts] that is 1. The test for 0 keeps the unsigned subtraction from wrapping
            // around.
            moveTo(*images, nkImageView, layout.imageFirst() || count == 0 ? 0 : count - 1);
        }
    }

    // Has to come after the base set-up, whose title text and colour it replaces.
    if (standard->placeholder && (!standard->title || nk::length(*standard->title) == 0) && nkTitleLabel) {
        nk::setNkText(*nkTitleLabel, standard->placeholder);
        nkTitleLabel->setTextColor(standard->theme->placeholderColor);
    }
}
