/*
 * Keeps a spinner's colour, size and visibility in step with its style and its running flag.
 * Starting, stopping and changing the hiding rule all keep one invariant: the view is hidden
 * exactly when it is stopped and hidesWhenStopped is set, so those calls may come in any order.
 */
#include "platform/ui/controls/UIActivityIndicatorView.hpp"

namespace pf {

namespace {

UIColor defaultColor(UIActivityIndicatorView::Style style) {
    using Style = UIActivityIndicatorView::Style;
    switch (style) {
        case Style::whiteLarge:
        case Style::white:
            return UIColor::white();
        case Style::gray:
        case Style::medium:
        case Style::large:
            return UIColor::gray();
    }
    return UIColor::gray();
}

bool isLarge(UIActivityIndicatorView::Style style) {
    return style == UIActivityIndicatorView::Style::whiteLarge ||
           style == UIActivityIndicatorView::Style::large;
}

}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(Style style)
    : UIView(Rect{0, 0, isLarge(style) ? 37.0 : 20.0, isLarge(style) ? 37.0 : 20.0}),
      m_style(style),
      m_color(defaultColor(style)) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    // A new spinner is stopped and hides when stopped, so it has to start out hidden.
    setHidden(true);
}

void UIActivityIndicatorView::setStyle(Style style) {
    m_style = style;
    // Replaces a colour given earlier through setColor, so a custom colour must be set after the
    // style.
    m_color = defaultColor(style);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void UIActivityIndicatorView::setColor(const UIColor& color) {
    m_color = color;
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    m_hidesWhenStopped = hides;
    // A turning spinner is shown under either setting, so there is nothing to change until it
    // stops.
    if (!m_animating) {
        setHidden(hides);
    }
}

void UIActivityIndicatorView::startAnimating() {
    m_animating = true;
    if (m_hidesWhenStopped) {
        setHidden(false);
    }
}

void UIActivityIndicatorView::stopAnimating() {
    m_animating = false;
    if (m_hidesWhenStopped) {
        setHidden(true);
    }
}

Size UIActivityIndicatorView::intrinsicContentSize() const {
    const CGFloat side = isLarge(m_style) ? 37 : 20;
    return {side, side};
}

}  // namespace pf
