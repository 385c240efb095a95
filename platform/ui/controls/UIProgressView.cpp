/*
 * Keeps the progress and the two optional tints of a bar, asking for a redraw after each change.
 */
#include "platform/ui/controls/UIProgressView.hpp"

#include <algorithm>
#include <cmath>

namespace pf {

UIProgressView::UIProgressView(Style style) : UIView(Rect{0, 0, 0, kHeight}), m_style(style) {
    setOpaque(false);
}

void UIProgressView::setProgress(float progress, bool /*animated*/) {
    // NaN is caught first because its comparisons are false and std::clamp would let it through.
    m_progress = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

void UIProgressView::setProgressTintColor(std::optional<UIColor> color) {
    m_progressTint = std::move(color);
    setNeedsDisplay();
}

void UIProgressView::setTrackTintColor(std::optional<UIColor> color) {
    m_trackTint = std::move(color);
    setNeedsDisplay();
}

}  // namespace pf
