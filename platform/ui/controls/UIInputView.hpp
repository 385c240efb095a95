// A view shown as a custom keyboard or as the bar above it. `allowsSelfSizing` lets the
// keyboard take the view's own height (its intrinsic or constrained size) instead of the
// frame's. Main thread.
#pragma once

#include "platform/ui/core/UIView.hpp"

namespace pf {

class UIInputView : public UIView {
public:
    enum class Style : int { default_ = 0, keyboard = 1 };

    UIInputView(const Rect& frame, Style style) : UIView(frame), m_style(style) {}

    Style inputViewStyle() const { return m_style; }
    bool allowsSelfSizing() const { return m_allowsSelfSizing; }
    void setAllowsSelfSizing(bool allows) { m_allowsSelfSizing = allows; }
    bool sizesItselfAsInputView() const override { return m_allowsSelfSizing; }

private:
    Style m_style;
    bool m_allowsSelfSizing = false;
};

}  // namespace pf
