/*
 * Passes each reported keyboard frame on to the callback, if one is set.
 */
#include "platform/components/KeyboardFrameTrackingView.hpp"

namespace pf {

std::shared_ptr<KeyboardFrameTrackingView> KeyboardFrameTrackingView::create(const Rect& frame) {
    auto view = UIView::make<KeyboardFrameTrackingView>(frame);
    // The constructor does not register the view, so this needs the finished shared view.
    SystemKeyboard::shared().addFrameTracker(view);
    return view;
}

void KeyboardFrameTrackingView::keyboardFrameDidChange(const Rect& frame, bool visible) {
    if (keyboardFrameChanged) {
        // A copy: the callback may replace itself.
        auto callback = keyboardFrameChanged;
        callback(visible, frame);
    }
}

}  // namespace pf
