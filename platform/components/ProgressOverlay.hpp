// The modal progress overlay: a plain activity indicator in a rounded box over the whole key
// window, on a clear view that takes every touch so the screen under it cannot be used while
// it shows. show() puts it up (a second show() keeps the one shown); hide() takes it down.
//
// One per service context (`shared()`); it owns its views while they show. Without a key
// window nothing is shown, and hide() still clears the state. Main thread.
#pragma once

#include <memory>

#include "platform/ui/controls/UIActivityIndicatorView.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class ProgressOverlay {
public:
    static std::shared_ptr<ProgressOverlay> shared();

    void show();
    void hide();

    bool isVisible() const { return m_visible; }
    // The view covering the window while the overlay shows; none otherwise.
    const std::shared_ptr<UIView>& overlayView() const { return m_overlay; }

private:
    bool m_visible = false;
    std::shared_ptr<UIView> m_overlay;
    std::shared_ptr<UIActivityIndicatorView> m_indicator;
};

}  // namespace pf
