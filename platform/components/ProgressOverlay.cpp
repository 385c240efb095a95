/*
 * Builds the overlay's views when it is first shown and drops them on hide(). The show() without a
 * view forwards to the key window. m_visible records that the overlay was asked for, while
 * m_overlay tells whether its views exist, and the two can differ.
 */
#include "platform/components/ProgressOverlay.hpp"

#include "platform/runtime/ServiceContext.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {

namespace {

constexpr CGFloat kBoxSide = 80;

}  // namespace

std::shared_ptr<ProgressOverlay> ProgressOverlay::shared() {
    return ServiceContext::current().get<ProgressOverlay>();
}

void ProgressOverlay::show() {
    if (auto window = UIApplication::shared().keyWindow()) {
        show(*window);
    } else {
        m_visible = true;
    }
}

void ProgressOverlay::show(UIView& view, const std::shared_ptr<UIView>& under) {
    m_visible = true;
    // m_visible cannot replace this test: without a key window show() sets it but makes no views,
    // and a later call must still build them.
    if (m_overlay) {
        return;
    }
    const Rect bounds = view.bounds();
    m_overlay = UIView::make(bounds);
    m_overlay->setBackgroundColor(UIColor::clear());
    m_overlay->setAutoresizingMask(UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight);
    // In a 320 by 480 view the box lands at (120, 200); the flexible margins keep it centred when
    // the overlay is resized.
    auto box = UIView::make(
        Rect((bounds.width() - kBoxSide) / 2, (bounds.height() - kBoxSide) / 2, kBoxSide, kBoxSide));
    box->setBackgroundColor(UIColor::withWhite(0, 0.75));
    box->layer()->setCornerRadius(14);
    box->setAutoresizingMask(UIViewAutoresizing::flexibleLeftMargin |
                             UIViewAutoresizing::flexibleRightMargin | UIViewAutoresizing::flexibleTopMargin |
                             UIViewAutoresizing::flexibleBottomMargin);
    m_indicator = UIView::make<UIActivityIndicatorView>(UIActivityIndicatorView::Style::whiteLarge);
    m_indicator->setFrame(Rect(20, 20, 40, 40));
    box->addSubview(m_indicator);
    m_overlay->addSubview(box);
    // On top when `under` is none or not a subview of `view`.
    view.insertSubview(m_overlay, under);
    m_indicator->startAnimating();
}

void ProgressOverlay::hide() {
    m_visible = false;
    if (m_indicator) {
        m_indicator->stopAnimating();
    }
    if (m_overlay) {
        m_overlay->removeFromSuperview();
    }
    // Dropping the views lets the next show() build new ones for the bounds of its own view.
    m_overlay = nullptr;
    m_indicator = nullptr;
}

}  // namespace pf
