/*
 * Draws the button's style and animates its touches. Each layout pass runs applyStyle, which turns
 * the style and colours into layer, title and veil settings; setHighlighted starts the fade or the
 * zoom. The two meet in the veil: applyStyle sets its colour, setFading its alpha. isFilled must
 * therefore name the same styles that applyStyle gives a dark veil.
 */
#include "DORavuZuzodad/rows/NFBActionButton.hpp"

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/ui/core/Selector.hpp"

namespace {

constexpr double kFadeDuration = 0.1;
constexpr double kZoomDuration = 0.2;
constexpr double kZoomDamping = 0.5;
constexpr double kZoomVelocity = 0.8;
constexpr pf::CGFloat kZoomScale = 0.95;
constexpr pf::CGFloat kDimmedAlpha = 0.7;
constexpr double kVeilAlpha = 0.2;

}  // namespace

NFBActionButton::NFBActionButton(const pf::Rect& frame)
    : pf::UIButton(pf::UIButton::ButtonType::custom, frame), m_selectedLayer(pf::UIView::make()) {}

NFBActionButton::~NFBActionButton() = default;

void NFBActionButton::awakeFromNib() {
    pf::UIButton::awakeFromNib();
    // The veil covers the whole button, so it would take the touches meant for the button if it
    // accepted them.
    m_selectedLayer->setUserInteractionEnabled(false);
    m_selectedLayer->setAlpha(0);
    nk::addFullScreenView(*this, m_selectedLayer);
    // shared_from_this needs a button already owned by a shared_ptr, which it isn't yet in the
    // constructor.
    addTarget(shared_from_this(), PF_SELECTOR(NFBActionButton, buttonHasBeenTouch),
              pf::UIControlEvents::touchUpInside);
    // The insets are computed once from the current title font; whoever changes the font later
    // must call adjustEdge again, as NFBActionButtonCell::setup does.
    adjustEdge();
}

void NFBActionButton::buttonHasBeenTouch() {
    if (actionBlock) {
        // A copy: the block may replace the button's block.
        auto block = actionBlock;
        block();
    }
}

// A button without style counts as not filled, so it fades by dimming as a whole.
bool NFBActionButton::isFilled() const {
    return style && (style->kind() == NFBActionButtonStyle::Kind::rounded ||
                     style->kind() == NFBActionButtonStyle::Kind::circle);
}

void NFBActionButton::applyStyle() {
    if (!style) {
        return;
    }
    const pf::UIColor main = mainColor.value_or(nk::main());
    const pf::UIColor primary = colorInverted ? pf::UIColor::white() : main;
    const pf::UIColor secondary = colorInverted ? main : pf::UIColor::white();
    const pf::UIColor veil = pf::UIColor::black().withAlphaComponent(kVeilAlpha);
    // Read at each layout pass, so the round styles follow a change of height: 44 points high
    // gives a corner radius of 22.
    const pf::CGFloat halfHeight = bounds().height() / 2;
    auto& shape = *layer();
    switch (style->kind()) {
        case NFBActionButtonStyle::Kind::rounded:
            shape.setCornerRadius(style->radius());
            setClipsToBounds(true);
            setBackgroundColor(primary);
            titleLabel()->setTextColor(secondary);
            m_selectedLayer->setBackgroundColor(veil);
            break;
        case NFBActionButtonStyle::Kind::border:
        case NFBActionButtonStyle::Kind::borderCircle:
            shape.setCornerRadius(style->kind() == NFBActionButtonStyle::Kind::border ? style->radius()
                                                                                      : halfHeight);
            setClipsToBounds(true);
            shape.setBorderWidth(style->borderWidth());
            shape.setBorderColor(primary);
            setBackgroundColor(pf::UIColor::clear());
            setTitleColor(primary, pf::UIControlState::normal);
            // Outline styles show a touch through the button's own alpha, so the veil must add no
            // colour.
            m_selectedLayer->setBackgroundColor(pf::UIColor::clear());
            break;
        case NFBActionButtonStyle::Kind::none:
            shape.setCornerRadius(0);
            setClipsToBounds(false);
            setBackgroundColor(pf::UIColor::clear());
            setTitleColor(primary, pf::UIControlState::normal);
            break;
        case NFBActionButtonStyle::Kind::circle:
            shape.setCornerRadius(halfHeight);
            setClipsToBounds(true);
            // Removes the border that an outline style may have left on the layer.
            shape.setBorderWidth(0);
            setBackgroundColor(primary);
            setTitleColor(secondary, pf::UIControlState::normal);
            m_selectedLayer->setBackgroundColor(veil);
            break;
    }
}

void NFBActionButton::setFading(bool highlighted) {
    pf::UIView::animate(kFadeDuration, [this, highlighted] {
        if (isFilled()) {
            // The veil's alpha multiplies the 0.2 of its colour, so at 1 the button is darkened by
            // 20 percent, not covered in black.
            m_selectedLayer->setAlpha(highlighted ? 1 : 0);
        } else {
            setAlpha(highlighted ? kDimmedAlpha : 1.0);
        }
    });
}

void NFBActionButton::setZooming(bool highlighted) {
    const pf::CGFloat scale = highlighted ? kZoomScale : 1.0;
    // The transform is set, not added to the current one: highlighting twice still ends at 0.95,
    // and any transform a host gave the button is replaced.
    pf::UIView::animate(kZoomDuration, 0, kZoomDamping, kZoomVelocity,
                        pf::UIViewAnimationOptions::allowUserInteraction,
                        [this, scale] { setTransform(pf::AffineTransform::scale(scale, scale)); });
}

void NFBActionButton::adjustEdge() {
    const auto& label = titleLabel();
    if (!label) {
        return;
    }
    // A 15-point title gives insets of 7.5 above and below and 15 at the sides.
    const pf::CGFloat size = label->font().pointSize();
    setContentEdgeInsets(pf::EdgeInsets{size / 2, size, size / 2, size});
}

void NFBActionButton::layoutSubviews() {
    pf::UIButton::layoutSubviews();
    applyStyle();
}

void NFBActionButton::setHighlighted(bool highlighted) {
    pf::UIButton::setHighlighted(highlighted);
    switch (selectionStyle) {
        case NFBActionButtonSelectionStyle::fading:
            // Reads the state back from the base instead of using the argument, so the animation
            // follows what the base really stored.
            setFading(isHighlighted());
            break;
        case NFBActionButtonSelectionStyle::zoom:
            setZooming(isHighlighted());
            break;
        case NFBActionButtonSelectionStyle::none:
            break;
    }
}
