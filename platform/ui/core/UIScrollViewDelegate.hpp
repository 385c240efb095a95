// What a scroll view tells and asks its delegate. Every method has an empty default; the
// zoom view is none unless the delegate names one.
#pragma once

#include <memory>

#include "platform/geom/Geometry.hpp"

namespace pf {

class UIScrollView;
class UIView;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    // After every change of the content offset.
    virtual void scrollViewDidScroll(UIScrollView&) {}
    virtual void scrollViewWillBeginDragging(UIScrollView&) {}
    // `velocity` in points per millisecond; the delegate may change where the scrolling stops.
    virtual void scrollViewWillEndDragging(UIScrollView&, Point /*velocity*/,
                                           Point& /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(UIScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView&) {}
    // After an animated programmatic scroll that moved the content.
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView&) {}
    virtual std::shared_ptr<UIView> viewForZooming(UIScrollView&) { return nullptr; }
    virtual void scrollViewDidZoom(UIScrollView&) {}
};

}  // namespace pf
