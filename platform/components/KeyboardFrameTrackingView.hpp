// An input accessory view that follows the keyboard: it calls its callback with the
// keyboard's visibility and current frame (screen coordinates) whenever the keyboard's frame
// changes, interactive moves included. It listens from its creation (`create`) for its whole
// life; the keyboard holds it weakly. The callback is the owner's: capture the owner weakly.
// Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class KeyboardFrameTrackingView : public UIView, public KeyboardFrameTracker {
public:
    using Callback = std::function<void(bool visible, const Rect& frame)>;

    explicit KeyboardFrameTrackingView(const Rect& frame = Rect::zero()) : UIView(frame) {}

    // A tracking view with `frame`, registered with the keyboard.
    static std::shared_ptr<KeyboardFrameTrackingView> create(const Rect& frame);

    Callback keyboardFrameChanged;

    void keyboardFrameDidChange(const Rect& frame, bool visible) override;
};

}  // namespace pf
