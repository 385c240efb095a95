/*
 * Fills the view from one stored colour and derives the corner radius from the height on each
 * layout pass, so the ends stay round after a resize.
 */
#include "NKExtensions/screens/NKCircleView.hpp"

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"

NKCircleView::NKCircleView(const pf::Rect& frame) : pf::UIView(frame), m_color(nk::main()) {}

void NKCircleView::setColor(pf::UIColor color) {
    m_color = std::move(color);
    updateBackgroundColor();
}

void NKCircleView::updateBackgroundColor() {
    setBackgroundColor(m_color);
}

void NKCircleView::awakeFromNib() {
    pf::UIView::awakeFromNib();
    layer()->setMasksToBounds(true);
    updateBackgroundColor();
}

void NKCircleView::layoutSubviews() {
    pf::UIView::layoutSubviews();
    // A height of 40 gives a radius of 20.
    layer()->setCornerRadius(frame().size.height / 2.0);
}
