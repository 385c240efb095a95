#include "Merrow/bubbles/OVBubbleResources.hpp"

#include "DORavuZuzodad/form/NFBHeaderSection.hpp"
#include "DORavuZuzodad/form/NFBNibBuilding.hpp"
#include "Merrow/bubbles/OVButtonCell.hpp"
#include "Merrow/bubbles/OVLinkResponsiveTextView.hpp"
#include "Merrow/bubbles/OVLoadingView.hpp"
#include "Merrow/bubbles/OVStandardBubbleCell.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace ov {

namespace {

using Axis = pf::UILayoutConstraintAxis;
using Alignment = pf::UIStackViewAlignment;

constexpr pf::CGFloat kFailedMarkerSide = 24;
constexpr pf::CGFloat kBadgeSide = 22;
constexpr pf::CGFloat kImageWidth = 220;
constexpr const char* kButtonCellBackgroundImageName = "ButtonCellBackground";

// An image view that stretches its image over the views it is pinned to and never sizes
// them: the interface file gives the bubble's and the end-of-bot row's background images the
// lowest hugging and compression priorities, so a picture or a text decides the size.
class BackgroundImageView : public pf::UIImageView {
public:
    using pf::UIImageView::UIImageView;
    pf::Size intrinsicContentSize() const override { return {pf::noIntrinsicMetric, pf::noIntrinsicMetric}; }
};

std::shared_ptr<pf::UIView> constrainedView(std::shared_ptr<pf::UIView> view) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

// Pins `view` to the four edges of `to` (a sibling or the superview) without inset.
void pinEdges(const std::shared_ptr<pf::UIView>& view, const std::shared_ptr<pf::UIView>& to) {
    pf::NSLayoutConstraint::activate({view->topAnchor().constraint(to->topAnchor()),
                                      view->leadingAnchor().constraint(to->leadingAnchor()),
                                      to->bottomAnchor().constraint(view->bottomAnchor()),
                                      to->trailingAnchor().constraint(view->trailingAnchor())});
}

// The text container: the text between its four margins, and the typing animation at the
// top-left margins, sized by its two constraints only while it plays.
void buildTextContainer(OVStandardBubbleCell& cell) {
    auto container = constrainedView(pf::UIView::make());
    auto text = pf::UIView::make<OVLinkResponsiveTextView>();
    text->setTranslatesAutoresizingMaskIntoConstraints(false);
    text->setBackgroundColor(pf::UIColor::clear());
    container->addSubview(text);
    auto pins = nfb::pinInside(*container, text, pf::EdgeInsets{8, 12, 8, 8});

    auto typing = pf::UIView::make<OVLoadingView>();
    typing->setTranslatesAutoresizingMaskIntoConstraints(false);
    typing->setHidden(true);
    // Plays only while the cell shows a typing bubble.
    typing->startAnimationOnLoad = false;
    container->addSubview(typing);
    pf::NSLayoutConstraint::activate({typing->topAnchor().constraint(text->topAnchor()),
                                      typing->leadingAnchor().constraint(text->leadingAnchor())});
    cell.typingWidthConstraint = typing->widthAnchor().constraint(44);
    cell.typingHeightConstraint = typing->heightAnchor().constraint(20);

    cell.contentTextContainer = container;
    cell.contentTextView = text;
    cell.typingContentView = typing;
    cell.leftTextMarginConstraint = pins.left;
    cell.rightTextMarginConstraint = pins.right;
    cell.topTextMarginConstraint = pins.top;
    cell.bottomTextMarginConstraint = pins.bottom;
}

// The bubble: the tinted bubble image between its side insets, the overlay over it, the
// content stack inside it, and the privacy badge (placed on the corner by the cell).
void buildBubble(OVStandardBubbleCell& cell) {
    auto bubble = constrainedView(pf::UIView::make());

    // The content stack sits between the bubble's side insets; the bubble image and its
    // overlay cover exactly the content, so the insets move the image too.
    auto contentStack = nfb::makeStack(Axis::vertical, 0);
    const auto contentPins = nfb::pinInside(*bubble, contentStack, pf::EdgeInsets{0, 0, 0, 0});
    cell.bubbleLeftConstraint = contentPins.left;
    cell.bubbleRightConstraint = contentPins.right;

    auto bubbleImage = pf::UIView::make<BackgroundImageView>();
    bubbleImage->setTranslatesAutoresizingMaskIntoConstraints(false);
    bubble->insertSubview(bubbleImage, 0);
    pinEdges(bubbleImage, contentStack);

    auto overlay = pf::UIView::make<BackgroundImageView>();
    overlay->setTranslatesAutoresizingMaskIntoConstraints(false);
    bubble->addSubview(overlay);
    pinEdges(overlay, contentStack);

    auto image = pf::UIView::make<OVAnimatedImageView>();
    image->setTranslatesAutoresizingMaskIntoConstraints(false);
    image->accessibilityIdentifier = "bubble.image";
    image->setContentMode(pf::UIViewContentMode::scaleAspectFill);
    image->setClipsToBounds(true);
    cell.imageWidthConstraint = image->widthAnchor().constraint(kImageWidth);
    pf::NSLayoutConstraint::activate(
        {cell.imageWidthConstraint, image->heightAnchor().constraint(defaultImageHeight)});

    buildTextContainer(cell);
    contentStack->addArrangedSubview(cell.contentTextContainer);

    auto badge = constrainedView(pf::UIView::make());
    auto badgeButton = pf::UIView::make<OVTintedButton>();
    badgeButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    badgeButton->accessibilityIdentifier = "privacy";
    badge->addSubview(badgeButton);
    pinEdges(badgeButton, badge);
    pf::NSLayoutConstraint::activate(
        {badge->widthAnchor().constraint(kBadgeSide), badge->heightAnchor().constraint(kBadgeSide)});
    bubble->addSubview(badge);
    badgeButton->addTarget(cell.shared_from_this(), PF_SELECTOR(OVStandardBubbleCell, privacyButtonPressed),
                           pf::UIControlEvents::touchUpInside);

    cell.messageContainerView = bubble;
    cell.bubbleImageView = bubbleImage;
    cell.bubbleOverlayImageView = overlay;
    cell.messageContentStackView = contentStack;
    cell.contentImageView = image;
    cell.gprdPlaceholder = badge;
    cell.gprdButton = badgeButton;
}

// [avatar over its offset] beside [the row: space, bubble, failed marker], between the
// cell's four margins, bottoms aligned.
std::vector<std::shared_ptr<pf::UIView>> makeBubbleCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<OVStandardBubbleCell>(pf::Rect(0, 0, 320, 60));
    cell->setSelectionStyle(pf::UITableViewCellSelectionStyle::none);
    const auto& content = cell->contentView();

    auto main = nfb::makeStack(Axis::horizontal, 4, Alignment::bottom);
    auto pins = nfb::pinInside(*content, main, pf::EdgeInsets{4, 8, 4, 8});

    auto avatarStack = nfb::makeStack(Axis::vertical, 0, Alignment::center);
    auto avatar = pf::UIView::make<OVAnimatedImageView>();
    avatar->setTranslatesAutoresizingMaskIntoConstraints(false);
    avatar->setContentMode(pf::UIViewContentMode::scaleAspectFill);
    avatar->setClipsToBounds(true);
    avatar->clicToHandleError = false;
    cell->avatarWidthConstraint = avatar->widthAnchor().constraint(0);
    cell->avatarHeightConstraint = avatar->heightAnchor().constraint(0);
    auto offset = constrainedView(pf::UIView::make());
    cell->avatarOffsetConstraint = offset->heightAnchor().constraint(0);
    pf::NSLayoutConstraint::activate(
        {cell->avatarWidthConstraint, cell->avatarHeightConstraint, cell->avatarOffsetConstraint});
    avatarStack->addArrangedSubview(avatar);
    avatarStack->addArrangedSubview(offset);

    auto withoutAvatar = nfb::makeStack(Axis::vertical, 0);
    auto row = nfb::makeStack(Axis::horizontal, 4, Alignment::center);
    withoutAvatar->addArrangedSubview(row);

    auto space = constrainedView(pf::UIView::make());
    cell->minSpaceWidth = space->widthAnchor().constraintGreaterThanOrEqualToConstant(50);
    cell->minSpaceWidth->setActive(true);

    buildBubble(*cell);

    auto failed = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::custom);
    failed->setTranslatesAutoresizingMaskIntoConstraints(false);
    failed->setTitle("!", pf::UIControlState::normal);
    failed->setTitleColor(pf::UIColor::red(), pf::UIControlState::normal);
    pf::NSLayoutConstraint::activate({failed->widthAnchor().constraint(kFailedMarkerSide),
                                      failed->heightAnchor().constraint(kFailedMarkerSide)});
    failed->addTarget(cell, PF_SELECTOR(OVStandardBubbleCell, failedButtonPressed),
                      pf::UIControlEvents::touchUpInside);

    row->addArrangedSubview(cell->messageContainerView);
    row->addArrangedSubview(space);
    main->addArrangedSubview(avatarStack);
    main->addArrangedSubview(withoutAvatar);

    cell->cellLayoutTopConstraint = pins.top;
    cell->cellLayoutBottomConstraint = pins.bottom;
    cell->cellLayoutLeftConstraint = pins.left;
    cell->cellLayoutRightConstraint = pins.right;
    cell->avatarStackView = avatarStack;
    cell->avatarImageView = avatar;
    cell->contentWithoutAvatar = withoutAvatar;
    cell->messageStackView = row;
    cell->spaceView = space;
    cell->failedButton = failed;
    return {cell};
}

// The end-of-bot row: a container between the margins with the tinted background (the
// framework's rounded template image "ButtonCellBackground", which the cell tints with the
// theme's end-button colour), the text and, over both, the button.
std::vector<std::shared_ptr<pf::UIView>> makeButtonCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<OVButtonCell>(pf::Rect(0, 0, 320, 60));
    cell->setSelectionStyle(pf::UITableViewCellSelectionStyle::none);
    auto container = constrainedView(pf::UIView::make());
    nfb::pinInside(*cell->contentView(), container, pf::EdgeInsets{8, 16, 8, 16});

    auto background = pf::UIView::make<BackgroundImageView>();
    background->setImage(MerrowImage(kButtonCellBackgroundImageName));
    background->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(background);
    pinEdges(background, container);

    auto text = pf::UIView::make<pf::UILabel>();
    text->setTranslatesAutoresizingMaskIntoConstraints(false);
    text->setTextAlignment(pf::NSTextAlignment::center);
    text->setNumberOfLines(0);
    nfb::pinInside(*container, text, pf::EdgeInsets{12, 12, 12, 12});

    auto button = pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::custom);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(button);
    pinEdges(button, container);
    button->addTarget(cell, PF_SELECTOR(OVButtonCell, buttonPressed), pf::UIControlEvents::touchUpInside);

    cell->container = container;
    cell->backgroundImageView = background;
    cell->customText = text;
    cell->customButton = button;
    return {cell};
}

// The section header: the form header with its title centred between the margins.
std::vector<std::shared_ptr<pf::UIView>> makeHeader(const std::shared_ptr<pf::UIResponder>&) {
    auto header = pf::UIView::make<NFBHeaderSection>(pf::Rect(0, 0, 320, 30));
    auto title = pf::UIView::make<pf::UILabel>();
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    title->setTextAlignment(pf::NSTextAlignment::center);
    title->setTextColor(pf::UIColor::gray());
    nfb::pinInside(*header->contentView(), title, pf::EdgeInsets{8, 16, 8, 16});
    header->nkTitleLabel = title;
    return {header};
}

void registerIfMissing(const char* name, pf::UINib::Factory factory) {
    auto bundle = MerrowBundle();
    if (!pf::ResourceRegistry::shared()->has(pf::kNibKind, bundle->name(), name)) {
        pf::UINib::registerNib(name, std::move(factory), bundle);
    }
}

}  // namespace

void registerBubbleResources() {
    registerIfMissing(OVStandardBubbleCell::kNibName, makeBubbleCell);
    registerIfMissing(OVButtonCell::kNibName, makeButtonCell);
    registerIfMissing(kBubbleHeaderNibName, makeHeader);
}

}  // namespace ov
