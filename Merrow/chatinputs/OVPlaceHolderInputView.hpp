// The input slot under the conversation's bubble list: the view into which the fixed-size
// keyboards embed their screens. It slides a keyboard in and out with the installed theme's
// spring animation, moving itself only through its transform (a vertical translation by its
// own height), so the conversation screen's layout stays put while a keyboard slides; its frame
// and constraints are never touched. 0.05 s after a keyboard starts sliding in, the height the
// keyboard takes is announced with "KeyboardInputSizeChanged".
//
// Laid out by the conversation screen, which holds it; `container` is the view inside it that
// receives the keyboards' views (held strongly, as the outlet is). Animation completions and
// the delayed announcement hold the slot and the keyboard's screen weakly. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime/Notification.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/UIView.hpp"

class OVPlaceHolderInputView : public pf::UIView {
public:
    explicit OVPlaceHolderInputView(const pf::Rect& frame = pf::Rect::zero()) : pf::UIView(frame) {}

    // The view inside the slot that holds the keyboards' views; none until it is connected.
    std::shared_ptr<pf::UIView> container;

    // Slides the slot out, then removes the views the container held when the call was made;
    // a view added meanwhile (the next keyboard's) stays, and so does one of them that a
    // keyboard embeds again meanwhile (the same keyboard shown anew).
    virtual void removeSubviewWithAnimation();
    // Embeds `controller` as a child of `fromController` pinned to the container's edges, lays
    // the slot out, moves it down by its height at once and springs it back; 0.05 s later
    // announces the height measured on `controller`'s view.
    virtual void addControllerAndAnimation(const std::shared_ptr<pf::UIViewController>& fromController,
                                           const std::shared_ptr<pf::UIViewController>& controller);

    // A second way of filling and moving the slot, timed by the system keyboard's
    // notifications (duration and curve from their user info).
    // Slides the slot down by its height with the keyboard, then removes every view that the
    // container holds at the end.
    virtual void removeSubview(const pf::Notification& keyboardNotification);
    // Slides the slot back to its place with the keyboard.
    virtual void addSubviewAndAnimation(const pf::Notification& keyboardNotification);
    // Pins `view` to the container's edges, lays the slot out and moves it down by its height
    // at once, ready for addSubviewAndAnimation().
    virtual void addSubviewA(const std::shared_ptr<pf::UIView>& view);

private:
    // The translation that puts the slot just below its place.
    pf::AffineTransform hiddenTransform() const;
    pf::UIView& requiredContainer() const;
    // Lays the slot out after the container received content, its superview included.
    void layOutWithNewContent();
    // Asks the superview for a layout pass after content left the container.
    void contentDidLeave();

    // A view that a slide out started by removeSubviewWithAnimation() takes out when it ends;
    // the entry goes when that slide ends or when a keyboard embeds the view again.
    struct LeavingView {
        std::weak_ptr<pf::UIView> view;
        std::uint64_t slide = 0;
    };
    std::vector<LeavingView> m_leaving;
    // The number of slides out started, which numbers them.
    std::uint64_t m_slidesOut = 0;
};
