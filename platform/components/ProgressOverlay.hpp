// The modal progress overlay: a plain activity indicator in a rounded box on a clear view that
// takes every touch, so that what it covers cannot be used while it shows. show() puts it up over
// the whole key window; show(view, under) over one view alone, for a screen that waits on
// something of its own: the rest of the window stays usable, and the overlay leaves the window
// with that view. A second show() keeps the one shown; hide() takes it down.
//
// The shared one (`shared()`, one per service context) covers the key window; a screen may own
// another and show it over its own view. Each owns its views while they show. Without a key
// window show() shows nothing, and hide() still clears the state. Main thread.
#pragma once

#include <memory>

#include "platform/ui/controls/UIActivityIndicatorView.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class ProgressOverlay {
public:
    static std::shared_ptr<ProgressOverlay> shared();

    void show();
    // Covers the bounds of `view`, under its subview `under` when one is given (a bar that
    // stays usable over the overlay), on top of its other subviews otherwise.
    void show(UIView& view, const std::shared_ptr<UIView>& under = nullptr);
    void hide();

    bool isVisible() const { return m_visible; }
    // The view covering the window, or the view shown over, while the overlay shows; none
    // otherwise.
    const std::shared_ptr<UIView>& overlayView() const { return m_overlay; }

private:
    bool m_visible = false;
    std::shared_ptr<UIView> m_overlay;
    std::shared_ptr<UIActivityIndicatorView> m_indicator;
};

}  // namespace pf
