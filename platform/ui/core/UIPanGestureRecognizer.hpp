// Recognises drags: it begins once the touch has moved more than 10 points, reports changes
// while it moves, and ends with the touch. Translation and velocity are read in any view's
// coordinates. A recogniser that follows the mouse wheel also takes each turn of the wheel
// over its view that nothing inside took, as a pan of its own without a touch. Main thread.
#pragma once

#include "platform/ui/core/UIGestureRecognizer.hpp"

namespace pf {

class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    static constexpr CGFloat kHysteresis = 10;

    // The distance moved since the gesture began (or since setTranslation).
    Point translation(const UIView* view) const;
    void setTranslation(Point translation, const UIView* view);
    // Points per second, from the last two touch positions.
    Point velocity(const UIView* view) const;

    // Whether the mouse wheel drives this recogniser too (off by default). Each turn is a
    // gesture of its own that begins and ends at once, translated as a finger would move the
    // content by the turn: a turn that moves the content offset by `delta` is a translation
    // of -delta.
    bool followsScrollWheel = false;
    // The wheel turned by `delta` at `point` (window points); false when the recogniser does
    // not take it (it does not follow the wheel, is disabled or busy with a touch, or is refused
    // by its delegate).
    bool scrollWheel(Point point, Point delta);
    // Whether the gesture being reported is a turn of the wheel.
    bool isScrollWheel() const { return m_wheel; }

    void touchesBegan(const std::shared_ptr<UITouch>& touch) override;
    void touchesMoved(const std::shared_ptr<UITouch>& touch) override;
    void touchesEnded(const std::shared_ptr<UITouch>& touch) override;
    void touchesCancelled(const std::shared_ptr<UITouch>& touch) override;
    void reset() override;

private:
    Point vectorIn(Point fromRoot, Point toRoot, const UIView* view) const;

    Point m_start;  // root coordinates
    Point m_current;
    Point m_previous;
    double m_previousTime = 0;
    double m_currentTime = 0;
    bool m_wheel = false;
};

}  // namespace pf
