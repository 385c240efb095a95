/*
 * Makes the views that the form's cell and header nibs share, and connects them to cell outlets.
 * The small makers return each view together with the labels or constraints a caller may need to
 * change later. makeStandardLine() combines them into a cell's usual content but does not place
 * it: the caller still has to pin the returned line, for example with pinInsideContent().
 */
#include "DORavuZuzodad/form/NFBNibBuilding.hpp"

namespace nfb {

namespace {

constexpr pf::CGFloat kStandardImageSide = 30;

}  // namespace

std::shared_ptr<pf::UIStackView> makeStack(pf::UILayoutConstraintAxis axis, pf::CGFloat spacing,
                                           pf::UIStackViewAlignment alignment) {
    auto stack = pf::UIView::make<pf::UIStackView>();
    stack->setAxis(axis);
    stack->setAlignment(alignment);
    stack->setSpacing(spacing);
    return stack;
}

std::shared_ptr<pf::UILabel> makeWrappingLabel() {
    auto label = pf::UIView::make<pf::UILabel>();
    // Zero means no limit on the number of lines.
    label->setNumberOfLines(0);
    return label;
}

NFBSizedImageView makeSizedImageView(pf::CGFloat side) {
    auto image = pf::UIView::make<pf::UIImageView>();
    auto width = image->widthAnchor().constraint(side);
    auto height = image->heightAnchor().constraint(side);
    // Both constraints concern the image view alone, so it holds them itself. They are also
    // returned, so that an owner can resize the image later by changing their constants.
    image->addConstraints({width, height});
    return {image, width, height};
}

NFBTitleStack makeTitleStack(pf::CGFloat spacing) {
    auto stack = makeStack(pf::UILayoutConstraintAxis::vertical, spacing);
    auto title = makeWrappingLabel();
    auto subtitle = makeWrappingLabel();
    stack->addArrangedSubview(title);
    stack->addArrangedSubview(subtitle);
    return {stack, title, subtitle};
}

NFBPinConstraints pinInside(pf::UIView& content, const std::shared_ptr<pf::UIView>& view,
                            const pf::EdgeInsets& margins) {
    // Otherwise the view's autoresizing mask would produce constraints of its own that conflict
    // with the four pins.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The view has to be in the content before the pins are added, because constraints between two
    // views need a common ancestor.
    content.addSubview(view);
    // The trailing and bottom pins run from the content to the view, so a positive constant is an
    // inset on every side. In a content view 320 wide, margins of 15 and 10 place the view from 15
    // to 310.
    NFBPinConstraints pins{view->leadingAnchor().constraint(content.leadingAnchor(), margins.left),
                           content.trailingAnchor().constraint(view->trailingAnchor(), margins.right),
                           view->topAnchor().constraint(content.topAnchor(), margins.top),
                           content.bottomAnchor().constraint(view->bottomAnchor(), margins.bottom)};
    content.addConstraints({pins.left, pins.right, pins.top, pins.bottom});
    return pins;
}

void pinInsideContent(NFBCell& cell, const std::shared_ptr<pf::UIView>& view, pf::CGFloat inset) {
    const auto pins = pinInside(*cell.contentView(), view,
                                pf::EdgeInsets{inset, kNibLeadingMargin, inset, kNibTrailingMargin});
    // Only the side pins are kept in the cell; the top and bottom insets stay as given here.
    cell.leftContentConstraint = pins.left;
    cell.rightContentConstraint = pins.right;
}

void connectImage(NFBCell& cell, const NFBSizedImageView& image) {
    cell.nkImageView = image.view;
    cell.imageConstraintWidth = image.width;
    cell.imageConstraintHeight = image.height;
}

NFBStandardLine makeStandardLine(NFBCell& cell, int errorLines) {
    auto line = makeStack(pf::UILayoutConstraintAxis::horizontal, 8, pf::UIStackViewAlignment::center);
    const auto image = makeSizedImageView(kStandardImageSide);
    auto texts = makeTitleStack();
    auto error = pf::UIView::make<pf::UILabel>();
    error->setNumberOfLines(errorLines);
    // Added last, so the message sits below the title and subtitle.
    texts.stack->addArrangedSubview(error);
    line->addArrangedSubview(image.view);
    line->addArrangedSubview(texts.stack);

    cell.nkTitleLabel = texts.title;
    cell.nkSubTitleLabel = texts.subtitle;
    cell.errorLabel = error;
    connectImage(cell, image);
    return {line, texts.stack};
}

}  // namespace nfb
