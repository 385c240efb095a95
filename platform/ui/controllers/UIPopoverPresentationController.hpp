// The popover of a controller presented with the popover style: where it points (a source
// view, weak, and a rectangle in that view's coordinates) and its delegate (weak). The
// presented controller owns it and is known weakly. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/geom/Geometry.hpp"
#include "platform/ui/controllers/ControllerEnums.hpp"
#include "platform/ui/controllers/UIPopoverPresentationControllerDelegate.hpp"

namespace pf {

class UIView;
class UIViewController;

class UIPopoverPresentationController : public std::enable_shared_from_this<UIPopoverPresentationController> {
public:
    explicit UIPopoverPresentationController(const std::shared_ptr<UIViewController>& presented);

    std::shared_ptr<UIViewController> presentedViewController() const { return m_presented.lock(); }
    std::shared_ptr<UIView> sourceView() const { return m_sourceView.lock(); }
    void setSourceView(const std::shared_ptr<UIView>& view) { m_sourceView = view; }
    Rect sourceRect;
    std::shared_ptr<UIPopoverPresentationControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIPopoverPresentationControllerDelegate>& delegate) {
        m_delegate = delegate;
    }

    // The style the presentation takes: popover when the delegate answers none, else the
    // delegate's answer, else full screen.
    UIModalPresentationStyle adaptivePresentationStyle();
    // The arrow between the popover and its anchor.
    static constexpr CGFloat kArrowHeight = 10;
    static constexpr CGFloat kArrowWidth = 22;
    // The room a popover leaves between itself and the edges of the area it is shown in.
    static constexpr CGFloat kEdgeMargin = 10;

    // The popover's frame in the area `windowBounds` of the window that it may cover (the
    // window's bounds above a keyboard that shows): the presented controller's preferred
    // content size (320 × 320 when empty), no larger than the area less kEdgeMargin on every
    // side and kept inside that, centred under the source rectangle as far as the margins
    // allow, below it with room for the arrow, else above it when it fits there, else at the
    // source's bottom edge as far down as the area allows.
    Rect frameInWindow(const Rect& windowBounds) const;
    // Where the arrow points: its tip on the anchor's edge (window coordinates) and whether it
    // points up (the popover is below the anchor). None when the popover could be placed
    // neither below nor above its anchor.
    struct Arrow {
        Point tip;
        bool pointsUp = true;
    };
    std::optional<Arrow> arrowInWindow(const Rect& windowBounds) const;

    // The user taps outside the popover: unless the delegate refuses, the presented controller
    // is dismissed (animated) and, when the dismissal ends, the delegate hears of it. False when
    // the controller is not presented or the delegate refused.
    bool userTapOutside();

private:
    Rect anchorInWindow() const;
    Size popoverSize(const Rect& windowBounds) const;

    std::weak_ptr<UIViewController> m_presented;
    std::weak_ptr<UIView> m_sourceView;
    std::weak_ptr<UIPopoverPresentationControllerDelegate> m_delegate;
};

}  // namespace pf
