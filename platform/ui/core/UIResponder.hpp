// The base of everything that takes part in event handling: views, controllers, the window.
//
// It carries the first-responder protocol (one first responder per window), the input views
// a responder shows while first (a custom keyboard and the accessory bar above it) and the
// touch callbacks, which pass touches along the responder chain by default.
//
// Becoming first responder runs, in order: the should-begin question, the hand-over from the
// window's current first responder (its should-end question, then its resignation), the
// did-begin work of the new responder (delegate call, control event, notification), then the
// keyboard: the accessory is installed and the system keyboard shown. Resigning mirrors it.
// Responders are owned through std::shared_ptr; the window knows its first responder weakly.
// Main thread.
#pragma once

#include <memory>

#include "platform/runtime/NSObject.hpp"
#include "platform/ui/core/UITouch.hpp"

namespace pf {

class UIView;
class UIWindow;

class UIResponder : public NSObject, public std::enable_shared_from_this<UIResponder> {
public:
    ~UIResponder() override;

    // The next responder in the chain (a view's controller, else its superview).
    // Told by a view whose controller this responder is, before and after that view moves into
    // a window (`inWindow` true) or out of one.
    virtual void ownViewWillMoveToWindow(bool /*inWindow*/) {}
    virtual void ownViewDidMoveToWindow(bool /*inWindow*/) {}
    // Told by a view whose controller this responder is, before and after that view lays out
    // its subviews in a layout pass.
    virtual void ownViewWillLayoutSubviews() {}
    virtual void ownViewDidLayoutSubviews() {}
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // False when the responder cannot become first (not in a window, refused by the
    // should-begin question, or the current first responder refused to resign).
    virtual bool becomeFirstResponder();
    // True when the responder is no longer first responder afterwards.
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // A custom keyboard shown instead of the system keyboard while first responder.
    virtual std::shared_ptr<UIView> inputView() const { return nullptr; }
    // The bar shown above the keyboard while first responder.
    virtual std::shared_ptr<UIView> inputAccessoryView() const { return nullptr; }
    // Shows the current input view and accessory again (they change on screen only on
    // becoming first responder or here). Counted.
    virtual void reloadInputViews();
    int reloadInputViewsCount() const { return m_reloadInputViewsCount; }

    // Touch callbacks; the defaults pass the touches to the next responder.
    virtual void touchesBegan(const TouchSet& touches);
    virtual void touchesMoved(const TouchSet& touches);
    virtual void touchesEnded(const TouchSet& touches);
    virtual void touchesCancelled(const TouchSet& touches);

    // The window this responder belongs to (a view's window, a controller's view's window).
    virtual std::shared_ptr<UIWindow> responderWindow() const { return nullptr; }

    // Resigns without asking the should-end question (removal from the window, endEditing
    // with force).
    void forceResignFirstResponder();

protected:
    // The questions and notices of text inputs: should-begin is asked before the hand-over,
    // did-begin after this responder is first; should-end before resigning, did-end after.
    virtual bool shouldBeginEditingSession() { return true; }
    virtual void editingSessionDidBegin() {}
    virtual bool shouldEndEditingSession() { return true; }
    virtual void editingSessionDidEnd() {}
    // Whether becoming first responder brings up a keyboard: text inputs always do (the
    // system keyboard or their input view), other responders when they have an input view.
    virtual bool showsKeyboard() const { return inputView() != nullptr; }

private:
    bool resign(bool ask, bool keepKeyboard);

    int m_reloadInputViewsCount = 0;
};

}  // namespace pf
