// A view whose bounds origin is the scrolled content offset, with content size and insets,
// programmatic and user scrolling, and zooming of one content view.
//
// The delegate hears didScroll on every change of the offset. An animated programmatic
// scroll moves the offset at once and reports didEndScrollingAnimation 0.3 s later on the
// main loop; a plain one reports nothing more. The user's drag (userDrag, used by the test
// driver) runs synchronously: will-begin-dragging, the offsets along the way, will-end-dragging
// with the velocity and the target the delegate may change, did-end-dragging, then, when the
// target differs, the deceleration to it with its begin and end calls. The window's touches
// drive the same drag in steps, and the content then coasts on the main loop's clock. Zooming scales the
// delegate's zoom view with a transform. Constraints from the content to the scroll view's
// edges decide the content size. The delegate is weak. Main thread.
#pragma once

#include <vector>

#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/core/UIScrollViewDelegate.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UIScrollView : public UIView {
public:
    static constexpr double kScrollAnimationDuration = 0.3;
    static constexpr double kDecelerationRateNormal = 0.998;
    static constexpr double kDecelerationRateFast = 0.99;

    explicit UIScrollView(const Rect& frame = Rect::zero());
    ~UIScrollView() override;

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate) { m_delegate = delegate; }

    Point contentOffset() const { return bounds().origin; }
    // Every change of the offset goes through here, the user's drags, coasting and wheel
    // included, so that a subclass can follow the content it shows (a list lays out the
    // rows that come into view).
    virtual void setContentOffset(Point offset, bool animated = false);
    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size) { m_contentSize = size; }
    const EdgeInsets& contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets& inset) { m_contentInset = inset; }
    // The insets that apply to scrolling: the content inset plus the room the system's bars
    // take over the scroll view (set by its view controller).
    EdgeInsets adjustedContentInset() const;
    // The room the bars of the owning controller's container (navigation bar, search field,
    // toolbar) take over the scroll view. A scroll view resting at its top stays at its top
    // when this changes.
    const EdgeInsets& systemContentInset() const { return m_systemInset; }
    void setSystemContentInset(const EdgeInsets& inset);
    // Offsets between which scrolling stays (the minimum wins when the content is small).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    UIScrollViewKeyboardDismissMode keyboardDismissMode = UIScrollViewKeyboardDismissMode::none;
    bool showsVerticalScrollIndicator = true;
    bool showsHorizontalScrollIndicator = true;
    UIScrollViewIndicatorStyle indicatorStyle = UIScrollViewIndicatorStyle::default_;
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    double decelerationRate = kDecelerationRateNormal;
    bool delaysContentTouches = true;
    bool isPagingEnabled = false;
    bool scrollsToTop = true;

    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }

    // Scrolls the least needed to show `rect` (content coordinates), within the offset limits.
    void scrollRectToVisible(const Rect& rect, bool animated);
    // Every rectangle asked for, in order.
    const std::vector<Rect>& scrollRectToVisibleRequests() const { return m_scrollRequests; }

    CGFloat zoomScale() const { return m_zoomScale; }
    // Clamped to the minimum and maximum; scales the delegate's zoom view.
    void setZoomScale(CGFloat scale, bool animated = false);
    CGFloat minimumZoomScale = 1;
    CGFloat maximumZoomScale = 1;

    // The user drags the content by `translation` (finger movement, in points) in `steps`
    // moves, then lifts with `velocity` (points per millisecond, in the direction the offset
    // grows).
    void userDrag(Point translation, Point velocity = {}, int steps = 1);

    // The same drag in the steps the window's touches give it. beginUserDrag stops a running
    // deceleration and tells the delegate (false, nothing done, while scrolling is off);
    // moveUserDrag puts the offset at `start` less the finger's `translation` since the drag
    // began; endUserDrag lets go with `velocity`. With `decelerateOnClock` the content coasts
    // to its target over the main loop's frames, else it lands there at once.
    bool beginUserDrag();
    void moveUserDrag(Point start, Point translation);
    void endUserDrag(Point velocity, bool decelerateOnClock);
    // A touch on coasting content stops it where it is; the delegate hears the end.
    void stopDecelerating();
    // The mouse wheel moves the offset by `delta` within the limits, without drag calls.
    // False when the offset could not move. A subclass may turn the wheel's notches into
    // moves of its own (a picker's wheel moves one row per notch).
    virtual bool userScrollWheel(Point delta);

    void layoutSubviews() override;

private:
    static constexpr double kDecelerationFrame = 1.0 / 60.0;
    Point clampedOffset(Point offset) const;
    void decelerationStep(Point from, Point to, double startTime, double pixel);
    void finishDecelerating();

    std::weak_ptr<UIScrollViewDelegate> m_delegate;
    Size m_contentSize;
    EdgeInsets m_contentInset;
    EdgeInsets m_systemInset;
    bool m_scrollEnabled = true;
    bool m_dragging = false;
    bool m_decelerating = false;
    CGFloat m_zoomScale = 1;
    std::vector<Rect> m_scrollRequests;
    Cancellable m_scrollAnimation;
    Cancellable m_deceleration;
};

}  // namespace pf
