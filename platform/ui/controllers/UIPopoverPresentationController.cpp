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

Rect UIPopoverPresentationController::frameInWindow(const Rect& windowBounds) const {
    Size size{320, 320};
    if (auto presented = m_presented.lock()) {
        if (presented->preferredContentSize.width > 0 && presented->preferredContentSize.height > 0) {
            size = presented->preferredContentSize;
        }
    }
    size.width = std::min(size.width, windowBounds.size.width);
    size.height = std::min(size.height, windowBounds.size.height);
    Rect anchor = sourceRect;
    if (auto source = m_sourceView.lock()) {
        anchor = source->convert(sourceRect, static_cast<const UIView*>(nullptr));
    }
    CGFloat x = anchor.midX() - size.width / 2;
    CGFloat y = anchor.maxY();
    x = std::clamp(x, windowBounds.minX(), windowBounds.maxX() - size.width);
    y = std::clamp(y, windowBounds.minY(), windowBounds.maxY() - size.height);
    return Rect{x, y, size.width, size.height};
}

bool UIPopoverPresentationController::userTapOutside() {
    auto presented = presentedViewController();
    if (!presented || !presented->presentingViewController()) {
        return false;
    }
    if (auto d = delegate()) {
        if (d->popoverPresentationControllerShouldDismissPopover(*this) == false) {
            return false;
        }
    }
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
