/*
 * Limits the visible part of an image view with a shape layer used as mask. Setting the progress
 * and laying out the view both end in `updateLayer`, which replaces the mask from the current
 * size.
 */
#include "NKExtensions/screens/NKProgressImageView.hpp"

#include <memory>

#include "platform/gfx/UIBezierPath.hpp"
#include "platform/ui/core/CAShapeLayer.hpp"

namespace {

// The rectangle's outline as given, a negative width included.
pf::UIBezierPath rectanglePath(const pf::Rect& rect) {
    const pf::CGFloat left = rect.origin.x;
    const pf::CGFloat top = rect.origin.y;
    const pf::CGFloat right = left + rect.size.width;
    const pf::CGFloat bottom = top + rect.size.height;
    pf::UIBezierPath path;
    path.moveTo({left, top});
    path.addLineTo({right, top});
    path.addLineTo({right, bottom});
    path.addLineTo({left, bottom});
    path.close();
    return path;
}

}  // namespace

void NKProgressImageView::setProgress(float progress) {
    m_progress = progress;
    updateLayer();
}

void NKProgressImageView::updateLayer() {
    const pf::Size size = frame().size;
    auto mask = std::make_shared<pf::CAShapeLayer>();
    mask->setFrame(bounds());
    // A view 200 points wide with progress 0.25 gets a mask from x 0 to 50 over the full height.
    mask->setPath(rectanglePath(pf::Rect{0, 0, size.width * static_cast<double>(m_progress), size.height}));
    layer()->setMask(mask);
}

void NKProgressImageView::layoutSubviews() {
    // The base class lays out first, so the mask is computed afterwards.
    pf::UIImageView::layoutSubviews();
    updateLayer();
}
