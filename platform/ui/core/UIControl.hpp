// The base of controls: target-action by control event, the enabled, highlighted and
// selected states, and touch tracking.
//
// Actions fire in registration order; registering the same (target, action, event) twice
// keeps one. Only user events and the drivers that stand for them send events: setting a
// value in code does not. Touch tracking: a touch down highlights; dragging out clears the
// highlight and dragging back in sets it again; lifting inside clears it, then sends
// touchUpInside; lifting outside sends touchUpOutside and a cancelled touch touchCancel,
// neither sending touchUpInside. Targets are held weakly. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/core/Selector.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UIControl : public UIView {
public:
    using UIView::UIView;

    // Adds the action for each event in `events`. With a null target the action goes, when
    // sent, to the first object of the responder chain that has it, starting at the window's
    // first responder (or at the control when there is none).
    void addTarget(const std::shared_ptr<NSObject>& target, Selector action, UIControlEvents events);
    // Removes the registrations for `events` of `target` (every target when null) and
    // `action` (every action when null).
    void removeTarget(const std::shared_ptr<NSObject>& target, const Selector* action,
                      UIControlEvents events);
    // The names of `target`'s actions for `event`, in order; none when it has none.
    std::optional<std::vector<std::string>> actions(const std::shared_ptr<NSObject>& target,
                                                    UIControlEvents event) const;
    // Every live target, each once, in the order of first registration.
    std::vector<std::shared_ptr<NSObject>> allTargets() const;
    UIControlEvents allControlEvents() const;
    // Performs the actions registered for any of `events`, in registration order.
    virtual void sendActions(UIControlEvents events);

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isHighlighted() const { return m_highlighted; }
    // Runs on every assignment, also when the value does not change.
    virtual void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected) { m_selected = selected; }
    UIControlState state() const;

    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;
    // Tap recognisers of other views do not take a control's taps.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    // The user let go of a drag of the scroll view this control is a subview of, with its
    // content pulled `pull` points down past its top (negative when it was not). A pull-to-
    // refresh control acts on it; other controls ignore it.
    virtual void scrollViewReleased(CGFloat pull) { (void)pull; }

protected:
    // Tracking hooks; returning false from begin or continue stops tracking.
    virtual bool beginTracking(const UITouch&) { return true; }
    virtual bool continueTracking(const UITouch&) { return true; }
    virtual void endTracking(const UITouch*) {}
    virtual void cancelTracking() {}

private:
    void sendToResponderChain(const Selector& action);

    struct Registration {
        std::weak_ptr<NSObject> target;
        const void* targetIdentity = nullptr;  // null: no target (the responder chain)
        Selector action;
        UIControlEvents event;
    };
    std::vector<Registration> m_registrations;
    bool m_enabled = true;
    bool m_highlighted = false;
    bool m_selected = false;
    bool m_tracking = false;
    bool m_touchInside = false;
};

}  // namespace pf
