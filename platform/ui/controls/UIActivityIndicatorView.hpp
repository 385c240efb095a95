// A spinner. It turns between startAnimating and stopAnimating; with `hidesWhenStopped` (the
// default) it is hidden while stopped, shown while turning; without it, always shown. The style gives the
// default colour (white styles white, the grey style grey) and the size (37 points large, 20 otherwise). Main
// thread.
#pragma once

#include "platform/ui/core/UIView.hpp"

namespace pf {

class UIActivityIndicatorView : public UIView {
public:
    enum class Style : int { whiteLarge = 0, white = 1, gray = 2, medium = 100, large = 101 };

    explicit UIActivityIndicatorView(Style style = Style::white);

    Style style() const { return m_style; }
    void setStyle(Style style);
    const UIColor& color() const { return m_color; }
    void setColor(const UIColor& color);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    Size intrinsicContentSize() const override;

private:
    Style m_style;
    UIColor m_color;
    bool m_hidesWhenStopped = true;
    bool m_animating = false;
};

}  // namespace pf
