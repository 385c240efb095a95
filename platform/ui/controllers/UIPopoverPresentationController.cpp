/*
 * Works out where a popover and its arrow go and carries out a tap outside it. Nothing computed is
 * stored: the frame comes fresh from the window area, the anchor and the preferred size, and the
 * arrow is then read back from that frame. Callers must therefore pass the same area to both for
 * them to match.
 */
#include "platform/ui/controllers/UIPopoverPresentationController.hpp"

#include <algorithm>

#include "platform/ui/controllers/UIViewController.hpp"

namespace pf {

UIPopoverPresentationController::UIPopoverPresentationController(
    const std::shared_ptr<UIViewController>& presented)
    : m_presented(presented) {}

UIModalPresentationStyle UIPopoverPresentationController::adaptivePresentationStyle() {
    if (auto delegate = m_delegate.lock()) {
        if (auto answer = delegate->adaptivePresentationStyle(*this)) {
            return *answer == UIModalPresentationStyle::none ? UIModalPresentationStyle::popover : *answer;
        }
    }
    return UIModalPresentationStyle::fullScreen;
}

Size UIPopoverPresentationController::popoverSize(const Rect& windowBounds) const {
    Size size{320, 320};
    if (auto presented = m_presented.lock()) {
        // Both sides must be positive: 200 × 0 is dropped whole for the default, not mixed with
        // it.
        if (presented->preferredContentSize.width > 0 && presented->preferredContentSize.height > 0) {
            size = presented->preferredContentSize;
        }
    }
    // The outer max stops a negative size in a tiny area: a width of 15 gives min(320, -5) = -5,
    // then 0.
    size.width = std::max<CGFloat>(0, std::min(size.width, windowBounds.size.width - 2 * kEdgeMargin));
    size.height = std::max<CGFloat>(0, std::min(size.height, windowBounds.size.height - 2 * kEdgeMargin));
    return size;
}

Rect UIPopoverPresentationController::anchorInWindow() const {
    if (auto source = m_sourceView.lock()) {
        return source->convert(sourceRect, static_cast<const UIView*>(nullptr));
    }
    return sourceRect;
}

Rect UIPopoverPresentationController::frameInWindow(const Rect& windowBounds) const {
    const Size size = popoverSize(windowBounds);
    const Rect anchor = anchorInWindow();
    // The popover keeps kEdgeMargin from every edge of the area.
    const CGFloat minX = windowBounds.minX() + kEdgeMargin;
    const CGFloat minY = windowBounds.minY() + kEdgeMargin;
    // In an area under 20 wide this bound would fall left of minX, and std::clamp is undefined
    // when its bounds are reversed.
    const CGFloat maxX = std::max(minX, windowBounds.maxX() - kEdgeMargin - size.width);
    const CGFloat maxY = std::max(minY, windowBounds.maxY() - kEdgeMargin - size.height);
    const CGFloat x = std::clamp(anchor.midX() - size.width / 2, minX, maxX);
    CGFloat y = anchor.maxY() + kArrowHeight;
    // Take an area from 0 to 600 and a height of 320, so minY is 10 and maxY 270. An anchor at 400
    // to 440 gives 450, too low, so the popover goes above at 70. An anchor at 300 to 340 gives
    // -30 above, so y is clamped to 270 and the popover covers the anchor.
    if (y > maxY) {
        const CGFloat above = anchor.minY() - kArrowHeight - size.height;
        y = above >= minY ? above : std::clamp(anchor.maxY(), minY, maxY);
    }
    return Rect{x, y, size.width, size.height};
}

auto UIPopoverPresentationController::arrowInWindow(const Rect& windowBounds) const -> std::optional<Arrow> {
    const Rect frame = frameInWindow(windowBounds);
    const Rect anchor = anchorInWindow();
    // The tip stays over the popover, far enough from its corners for the arrow's base.
    const CGFloat margin = kArrowWidth / 2 + 2;
    // The margin is 13, so a frame 26 wide or less leaves no range to clamp to and the tip takes
    // the middle.
    const CGFloat x = frame.width() > 2 * margin
                          ? std::clamp(anchor.midX(), frame.minX() + margin, frame.maxX() - margin)
                          : frame.midX();
    // Absorbs floating-point rounding from adding the height back to y in maxY.
    constexpr CGFloat kSlack = 0.001;
    if (frame.minY() + kSlack >= anchor.maxY() + kArrowHeight) {
        return Arrow{Point{x, anchor.maxY()}, true};
    }
    if (frame.maxY() - kSlack <= anchor.minY() - kArrowHeight) {
        return Arrow{Point{x, anchor.minY()}, false};
    }
    return std::nullopt;
}

bool UIPopoverPresentationController::userTapOutside() {
    auto presented = presentedViewController();
    if (!presented || !presented->presentingViewController()) {
        return false;
    }
    if (auto d = delegate()) {
        // An empty answer does not equal false, so only an explicit refusal stops the dismissal.
        if (d->popoverPresentationControllerShouldDismissPopover(*this) == false) {
            return false;
        }
    }
    // The completion holds the popover weakly, so it does not prolong its life; once the popover
    // is gone, no delegate is told.
    std::weak_ptr<UIPopoverPresentationController> weakPopover = shared_from_this();
    presented->dismiss(true, [weakPopover] {
        auto popover = weakPopover.lock();
        if (!popover) {
            return;
        }
        if (auto d = popover->delegate()) {
            d->popoverPresentationControllerDidDismissPopover(*popover);
        }
    });
    return true;
}

}  // namespace pf
