/*
 * Keeps the scrolled position as the origin of the view's bounds, and moves it for callers, drags,
 * coasting and the mouse wheel through the one virtual setContentOffset, which tells the delegate.
 * A drag runs beginUserDrag, moveUserDrag, endUserDrag; the end picks a target and either jumps
 * there or coasts frame by frame through decelerationStep. The m_dragging and m_decelerating flags
 * decide which of these calls take effect. Delegate code runs in the middle of most of this, so
 * the delegate is fetched afresh between calls and a drag holds a strong reference to the view.
 */
#include "platform/ui/core/UIScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/core/LayoutSolver.hpp"
#include "platform/ui/core/UIControl.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {

UIScrollView::UIScrollView(const Rect& frame) : UIView(frame) {
    setClipsToBounds(true);
}

UIScrollView::~UIScrollView() {
    m_scrollAnimation.cancel();
    m_deceleration.cancel();
}

void UIScrollView::setContentOffset(Point offset, bool animated) {
    const Point old = contentOffset();
    // An unchanged offset ends here, so even an animated call then gives neither didScroll nor the
    // later end report.
    if (old == offset) {
        return;
    }
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    if (auto d = delegate()) {
        d->scrollViewDidScroll(*this);
    }
    if (animated) {
        // A newer animated scroll replaces the pending report, so a quick series of them yields
        // one end call, timed from the last. The task holds the view weakly and does nothing once
        // it is gone.
        m_scrollAnimation.cancel();
        std::weak_ptr<UIResponder> weak = weak_from_this();
        m_scrollAnimation = postAfter(kScrollAnimationDuration, [weak] {
            if (auto me = std::static_pointer_cast<UIScrollView>(weak.lock())) {
                if (auto d = me->delegate()) {
                    d->scrollViewDidEndScrollingAnimation(*me);
                }
            }
        });
    }
}

EdgeInsets UIScrollView::adjustedContentInset() const {
    return {m_contentInset.top + m_systemInset.top, m_contentInset.left + m_systemInset.left,
            m_contentInset.bottom + m_systemInset.bottom, m_contentInset.right + m_systemInset.right};
}

void UIScrollView::setSystemContentInset(const EdgeInsets& inset) {
    if (inset.top == m_systemInset.top && inset.left == m_systemInset.left &&
        inset.bottom == m_systemInset.bottom && inset.right == m_systemInset.right) {
        return;
    }
    // Must be read before the inset changes, since the minimum moves with it. At offset 0 with no
    // inset, a new top inset of 64 makes the minimum -64 and the offset follows; a view scrolled
    // to 200 stays at 200.
    const bool atTop = contentOffset().y == minimumContentOffset().y;
    m_systemInset = inset;
    if (atTop) {
        setContentOffset({contentOffset().x, minimumContentOffset().y});
    }
}

Point UIScrollView::minimumContentOffset() const {
    const EdgeInsets inset = adjustedContentInset();
    return {-inset.left, -inset.top};
}

Point UIScrollView::maximumContentOffset() const {
    const Point min = minimumContentOffset();
    const Size size = bounds().size;
    const EdgeInsets inset = adjustedContentInset();
    // Content 1000 high in a 600 high view with a bottom inset of 34 scrolls to 434. Content 200
    // high would give -366, so the minimum is used instead; this also keeps the lower bound at or
    // below the upper one, which std::clamp in clampedOffset requires.
    return {std::max(min.x, m_contentSize.width - size.width + inset.right),
            std::max(min.y, m_contentSize.height - size.height + inset.bottom)};
}

Point UIScrollView::clampedOffset(Point offset) const {
    const Point min = minimumContentOffset();
    const Point max = maximumContentOffset();
    return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

void UIScrollView::setScrollEnabled(bool enabled) {
    m_scrollEnabled = enabled;
    invalidateIntrinsicContentSize();
}

void UIScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    m_scrollRequests.push_back(rect);
    const Rect r = rect.standardized();
    const Size size = bounds().size;
    Point offset = contentOffset();
    // A rectangle wider than the view cannot fit, so its left edge wins; the vertical case below
    // does the same with the top. In a 600 high view at offset 0, a rectangle from 700 to 750
    // moves the offset to 150, just enough to show its bottom.
    if (r.minX() < offset.x || r.width() > size.width) {
        offset.x = r.minX();
    } else if (r.maxX() > offset.x + size.width) {
        offset.x = r.maxX() - size.width;
    }
    if (r.minY() < offset.y || r.height() > size.height) {
        offset.y = r.minY();
    } else if (r.maxY() > offset.y + size.height) {
        offset.y = r.maxY() - size.height;
    }
    setContentOffset(clampedOffset(offset), animated);
}

void UIScrollView::setZoomScale(CGFloat scale, bool) {
    auto d = delegate();
    auto view = d ? d->viewForZooming(*this) : nullptr;
    if (!view) {
        return;
    }
    // The inner max keeps the range valid when the maximum is set below the minimum. Without a
    // zoom view the method has already returned, leaving the stored scale as it was.
    m_zoomScale = std::clamp(scale, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
    view->setTransform(AffineTransform::scale(m_zoomScale, m_zoomScale));
    m_contentSize = view->frame().size;
    d->scrollViewDidZoom(*this);
}

void UIScrollView::userDrag(Point translation, Point velocity, int steps) {
    if (steps < 1 || !beginUserDrag()) {
        return;
    }
    // Delegate calls during the drag may drop the last owner of this view; the local reference
    // keeps it alive until the method returns.
    auto keep = weak_from_this().lock();
    const Point start = contentOffset();
    for (int i = 1; i <= steps; ++i) {
        // Each move is a share of the whole translation from the fixed start, so rounding does not
        // build up, and the last share is exactly 1. A translation of -100 in 4 steps puts the
        // offset 25, 50, 75 and 100 past the start.
        const double f = static_cast<double>(i) / steps;
        moveUserDrag(start, {translation.x * f, translation.y * f});
    }
    endUserDrag(velocity, false);
}

bool UIScrollView::beginUserDrag() {
    if (!m_scrollEnabled) {
        return false;
    }
    auto keep = weak_from_this().lock();
    // Comes first so that the delegate hears the old coasting end before the new drag begins.
    stopDecelerating();
    m_dragging = true;
    if (auto d = delegate()) {
        d->scrollViewWillBeginDragging(*this);
    }
    if (keyboardDismissMode != UIScrollViewKeyboardDismissMode::none) {
        if (auto win = window()) {
            win->endEditing(true);
        }
    }
    return true;
}

void UIScrollView::moveUserDrag(Point start, Point translation) {
    if (!m_dragging) {
        return;
    }
    Point next{start.x - translation.x, start.y - translation.y};
    // With bounces on, the offset may leave the limits; the clamped target in endUserDrag brings
    // it back.
    if (!bounces) {
        next = clampedOffset(next);
    }
    setContentOffset(next);
}

void UIScrollView::endUserDrag(Point velocity, bool decelerateOnClock) {
    if (!m_dragging) {
        return;
    }
    auto keep = weak_from_this().lock();
    const Point released = contentOffset();
    // Where the content would coast to, on whole pixels of the screen.
    const double projection = decelerationRate / (1 - decelerationRate);
    const double scale = UIScreen::main().scale() > 0 ? UIScreen::main().scale() : 1;
    auto pixel = [scale](double v) { return std::round(v * scale) / scale; };
    // The projection is the sum of the rate's powers over the coming milliseconds: 0.998 gives
    // 499, so a velocity of 1 point per millisecond coasts 499 points. Rounding comes before
    // clamping, so the limits hold even when they fall between pixels.
    Point target = clampedOffset(
        {pixel(released.x + velocity.x * projection), pixel(released.y + velocity.y * projection)});
    if (auto d = delegate()) {
        d->scrollViewWillEndDragging(*this, velocity, target);
    }
    // Decided after the delegate may have changed the target. Content let go at -80 with a minimum
    // of 0 has a target of 0, so it decelerates even at zero velocity.
    const bool decelerate = !(target == released);
    m_dragging = false;
    // A control above the content (a pull-to-refresh control) learns how far the content was
    // pulled past its top when the finger lifted.
    const CGFloat pull = -(released.y + adjustedContentInset().top);
    // A copy of the list, so a control that adds or removes subviews in its handler does not
    // disturb the loop. With no top inset, a release at -80 gives a pull of 80 and one at 50 gives
    // -50.
    const auto children = subviews();
    for (const auto& child : children) {
        if (auto control = std::dynamic_pointer_cast<UIControl>(child)) {
            control->scrollViewReleased(pull);
        }
    }
    if (auto d = delegate()) {
        d->scrollViewDidEndDragging(*this, decelerate);
    }
    if (!decelerate) {
        return;
    }
    m_decelerating = true;
    if (auto d = delegate()) {
        d->scrollViewWillBeginDecelerating(*this);
    }
    if (!decelerateOnClock) {
        setContentOffset(target);
        finishDecelerating();
        return;
    }
    decelerationStep(released, target, MainLoop::shared().now(), 1.0 / scale);
}

// One frame of coasting: the offset covers the share 1 − rate^ms of the way, as a velocity that
// falls by the deceleration rate each millisecond does, and lands on the target once less than
// half a pixel is left, within the offset limits of that moment (content that shrank on the way,
// as a list measuring its rows does, is not left past its end).
void UIScrollView::decelerationStep(Point from, Point to, double startTime, double pixel) {
    const double ms = (MainLoop::shared().now() - startTime) * 1000.0;
    // The share of the way still to go, taken from elapsed time and not from a frame count, so
    // late frames do not slow the coasting. At the 0.998 rate about 37% is left after 500 ms.
    const double left = std::pow(decelerationRate, ms);
    const Point next{to.x - (to.x - from.x) * left, to.y - (to.y - from.y) * left};
    if (std::abs(to.x - next.x) < pixel / 2 && std::abs(to.y - next.y) < pixel / 2) {
        setContentOffset(clampedOffset(to));
        finishDecelerating();
        return;
    }
    // Not clamped, because content released beyond an edge has to travel back through offsets
    // outside the limits.
    setContentOffset(next);
    std::weak_ptr<UIResponder> weak = weak_from_this();
    m_deceleration = postAfter(kDecelerationFrame, [weak, from, to, startTime, pixel] {
        if (auto me = std::static_pointer_cast<UIScrollView>(weak.lock())) {
            me->decelerationStep(from, to, startTime, pixel);
        }
    });
}

void UIScrollView::stopDecelerating() {
    if (!m_decelerating) {
        return;
    }
    m_deceleration.cancel();
    finishDecelerating();
}

void UIScrollView::finishDecelerating() {
    // Cleared before the call, so the delegate sees the view at rest and a stopDecelerating from
    // inside it does nothing.
    m_decelerating = false;
    if (auto d = delegate()) {
        d->scrollViewDidEndDecelerating(*this);
    }
}

bool UIScrollView::userScrollWheel(Point delta) {
    // Refused during a drag, whose next move would overwrite the wheel's offset anyway.
    if (!m_scrollEnabled || m_dragging) {
        return false;
    }
    const Point next = clampedOffset({contentOffset().x + delta.x, contentOffset().y + delta.y});
    // Tested before coasting is stopped: a notch against the limit returns false and leaves a
    // running deceleration alone.
    if (next == contentOffset()) {
        return false;
    }
    stopDecelerating();
    setContentOffset(next);
    return true;
}

void UIScrollView::layoutSubviews() {
    const layout::ContainerExtent extent = layout::layoutSubviews(*this, true);
    // An axis that the constraints leave open keeps its stored size, so sizes given to
    // setContentSize survive layout when no constraint decides them.
    if (extent.width || extent.height) {
        m_contentSize = {extent.width.value_or(m_contentSize.width),
                         extent.height.value_or(m_contentSize.height)};
    }
}

}  // namespace pf
