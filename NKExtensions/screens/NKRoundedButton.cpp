/*
 * Styles a button in two stages: fixed looks once after loading, the corner radius at each layout
 * because it depends on the height.
 */
#include "NKExtensions/screens/NKRoundedButton.hpp"

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/ui/UIImageHelpers.hpp"
#include "platform/gfx/UIFont.hpp"

void NKRoundedButton::awakeFromNib() {
    pf::UIButton::awakeFromNib();
    setBackgroundImage(nk::initWithColor(nk::main()), pf::UIControlState::normal);
    if (const auto& label = titleLabel()) {
        label->setFont(pf::UIFont::boldSystem(17.0));
    }
    setContentEdgeInsets(pf::EdgeInsets{4.0, 8.0, 4.0, 8.0});
    setClipsToBounds(true);
}

void NKRoundedButton::layoutSubviews() {
    pf::UIButton::layoutSubviews();
    // A height of 44 gives a radius of 22, which makes the ends semicircles.
    layer()->setCornerRadius(frame().size.height / 2.0);
}
