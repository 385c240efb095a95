// A progress bar: `progress` from 0 to 1 (a float, clamped), drawn over the track in the
// progress tint. Two points high. Main thread.
#pragma once

#include <optional>

#include "platform/ui/core/UIView.hpp"

namespace pf {

class UIProgressView : public UIView {
public:
    enum class Style : int { default_ = 0, bar = 1 };
    static constexpr CGFloat kHeight = 2;

    explicit UIProgressView(Style style = Style::default_);

    Style progressViewStyle() const { return m_style; }
    float progress() const { return m_progress; }
    // Clamped to 0…1; a value that is not a number counts as 0.
    void setProgress(float progress, bool animated = false);
    const std::optional<UIColor>& progressTintColor() const { return m_progressTint; }
    void setProgressTintColor(std::optional<UIColor> color);
    const std::optional<UIColor>& trackTintColor() const { return m_trackTint; }
    void setTrackTintColor(std::optional<UIColor> color);

    Size intrinsicContentSize() const override { return {noIntrinsicMetric, kHeight}; }

private:
    Style m_style;
    float m_progress = 0;
    std::optional<UIColor> m_progressTint;
    std::optional<UIColor> m_trackTint;
};

}  // namespace pf
