// Recognises taps: a touch that ends close to where it began. With numberOfTapsRequired 2 it
// recognises when a second tap begins within 0.35 s of the first and near it. Each recogniser
// counts on its own: a single-tap and a double-tap recogniser on the same view both fire (no
// failure requirement between them). Main thread.
#pragma once

#include "platform/ui/core/UIGestureRecognizer.hpp"

namespace pf {

class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    static constexpr double kMaximumTapInterval = 0.35;
    static constexpr CGFloat kAllowableMovement = 10;

    int numberOfTapsRequired = 1;

    void touchesBegan(const std::shared_ptr<UITouch>& touch) override;
    void touchesMoved(const std::shared_ptr<UITouch>& touch) override;
    void touchesEnded(const std::shared_ptr<UITouch>& touch) override;
    void touchesCancelled(const std::shared_ptr<UITouch>& touch) override;
    void reset() override;

private:
    Point m_start;
    Point m_lastTap;
    double m_lastTapEnd = -1;
    int m_count = 0;
    bool m_failed = false;
};

}  // namespace pf
