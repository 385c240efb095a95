// Recognises drags: it begins once the touch has moved more than 10 points, reports changes
// while it moves, and ends with the touch. Translation and velocity are read in any view's
// coordinates. Main thread.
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
};

}  // namespace pf
