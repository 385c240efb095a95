// The base of the gesture recognisers: targets and actions, state, the view it is attached
// to, and the touch callbacks through which the touch delivery feeds it.
//
// Before beginning (or recognising, for discrete gestures) a recogniser asks its delegate's
// gestureRecognizerShouldBegin, then the touched view's; a "no" fails it. Each state change
// to began, changed, ended or cancelled sends the actions, in registration order, with the
// recogniser as sender. The view owns its recognisers; a recogniser knows its view, targets
// and delegate weakly. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/geom/UIEnums.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/ui/core/UIGestureRecognizerDelegate.hpp"
#include "platform/ui/core/UITouch.hpp"

namespace pf {

class UIView;

class UIGestureRecognizer : public NSObject, public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    UIGestureRecognizer() = default;
    UIGestureRecognizer(const std::shared_ptr<NSObject>& target, Selector action);
    ~UIGestureRecognizer() override;

    void addTarget(const std::shared_ptr<NSObject>& target, Selector action);
    // A null target removes the action from every target.
    void removeTarget(const std::shared_ptr<NSObject>& target, const Selector* action = nullptr);

    UIGestureRecognizerState state() const { return m_state; }
    std::shared_ptr<UIView> view() const { return m_view.lock(); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIGestureRecognizerDelegate>& delegate) { m_delegate = delegate; }

    // Where the gesture is, in `view`'s coordinates (nullptr: the window).
    Point location(const UIView* view) const;
    std::size_t numberOfTouches() const { return m_touch ? 1 : 0; }

    // --- fed by the touch delivery ---
    virtual void touchesBegan(const std::shared_ptr<UITouch>& touch);
    virtual void touchesMoved(const std::shared_ptr<UITouch>& touch);
    virtual void touchesEnded(const std::shared_ptr<UITouch>& touch);
    virtual void touchesCancelled(const std::shared_ptr<UITouch>& touch);
    // Back to `possible` after a touch sequence; subclasses clear their own state here.
    virtual void reset();

    // Set by UIView::addGestureRecognizer.
    void setView(const std::shared_ptr<UIView>& view) { m_view = view; }

protected:
    // Moves to `state`; began, changed, ended and cancelled send the actions.
    void setState(UIGestureRecognizerState state);
    // The delegate's and the touched view's permission to begin.
    bool shouldBegin();
    const std::shared_ptr<UITouch>& touch() const { return m_touch; }
    // Lets go of the last touch, for a gesture that has none (the mouse wheel's).
    void forgetTouch() { m_touch.reset(); }

private:
    void sendActions();

    struct Target {
        std::weak_ptr<NSObject> target;
        Selector action;
    };
    std::vector<Target> m_targets;
    UIGestureRecognizerState m_state = UIGestureRecognizerState::possible;
    std::weak_ptr<UIView> m_view;
    std::weak_ptr<UIGestureRecognizerDelegate> m_delegate;
    std::shared_ptr<UITouch> m_touch;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
};

}  // namespace pf
