// An image view that shows only the left-hand fraction `progress` of its width (0.5 at first;
// not clamped: 1.5 shows everything, a negative value nothing), through a rectangular mask
// rebuilt after every assignment of `progress` and at every layout pass, so a resized view
// keeps its visible fraction. Changes are not animated. Main thread.
#pragma once

#include <optional>

#include "platform/gfx/UIImage.hpp"
#include "platform/ui/controls/UIImageView.hpp"

class NKProgressImageView : public pf::UIImageView {
public:
    static constexpr float kInitialProgress = 0.5f;

    explicit NKProgressImageView(const pf::Rect& frame = pf::Rect::zero()) : pf::UIImageView(frame) {}
    explicit NKProgressImageView(std::optional<pf::UIImage> image) : pf::UIImageView(std::move(image)) {}
    NKProgressImageView(std::optional<pf::UIImage> image, std::optional<pf::UIImage> highlightedImage)
        : pf::UIImageView(std::move(image), std::move(highlightedImage)) {}

    float progress() const { return m_progress; }
    virtual void setProgress(float progress);
    // A new mask over the bounds that shows x from 0 to width × progress.
    virtual void updateLayer();

    void layoutSubviews() override;

private:
    float m_progress = kInitialProgress;
};
