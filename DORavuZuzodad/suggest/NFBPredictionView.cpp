/*
 * Turns the touch steps of a suggestion view into background changes and, for a touch ending
 * inside the bounds, one call to the delegate. The resting colour comes from the caller at each
 * step, so nothing is remembered between them.
 */
#include "DORavuZuzodad/suggest/NFBPredictionView.hpp"

#include "platform/ui/core/UIDevice.hpp"

NFBPredictionView::NFBPredictionView(const pf::Rect& frame, Style style) : pf::UIInputView(frame, style) {}

bool NFBPredictionView::firstTouchInside(const pf::TouchSet& touches) const {
    // An empty set or a null first touch counts as outside, so it can't choose the suggestion.
    if (touches.empty() || !touches.front()) {
        return false;
    }
    return bounds().contains(touches.front()->location(this));
}

void NFBPredictionView::trackBegan() {
    setBackgroundColor(selectedColor);
    pf::UIDevice::current().playInputClick();
}

void NFBPredictionView::trackMoved(const pf::TouchSet& touches, const pf::UIColor& rest) {
    setBackgroundColor(firstTouchInside(touches) ? selectedColor : rest);
}

void NFBPredictionView::trackEnded(const pf::TouchSet& touches, const pf::UIColor& rest) {
    // The delegate may rebuild the bar and drop this view: keep it until the end.
    auto keep = shared_from_this();
    if (firstTouchInside(touches)) {
        // With the delegate gone, the touch just restores the background.
        if (auto target = delegate.lock()) {
            target->didSelect(*this);
        }
    }
    setBackgroundColor(rest);
}

void NFBPredictionView::trackCancelled(const pf::UIColor& rest) {
    setBackgroundColor(rest);
}
