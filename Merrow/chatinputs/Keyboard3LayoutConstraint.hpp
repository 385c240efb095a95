// A layout constraint that follows the system keyboard, like OVKeyboard2LayoutConstraint but
// always listening: placed in an interface file, its constant becomes the file's constant plus
// the height of the keyboard's whole end frame while the keyboard shows, and the file's
// constant again when it hides, laid out with the keyboard's own animation (its curve shifted
// into the curve bits of the options, no delay, the key window laid out).
//
// Only a constraint woken from a file observes the default centre's keyboard will-show and
// will-hide notifications (any sender); the observations end with the constraint. Main thread.
#pragma once

#include "platform/runtime/Notification.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"

class Keyboard3LayoutConstraint : public pf::NSLayoutConstraint {
public:
    using pf::NSLayoutConstraint::NSLayoutConstraint;
    ~Keyboard3LayoutConstraint() override;

    void awakeFromNib() override;

    virtual void keyboardWillShowNotification(const pf::Notification& notification);
    virtual void keyboardWillHideNotification(const pf::Notification& notification);
    // constant = offset + keyboardVisibleHeight.
    virtual void updateConstant();

    pf::CGFloat offset() const { return m_offset; }
    void setOffset(pf::CGFloat offset) { m_offset = offset; }
    pf::CGFloat keyboardVisibleHeight() const { return m_keyboardVisibleHeight; }
    void setKeyboardVisibleHeight(pf::CGFloat height) { m_keyboardVisibleHeight = height; }

private:
    pf::CGFloat m_offset = 0;
    pf::CGFloat m_keyboardVisibleHeight = 0;
    pf::ObservationToken m_showToken;
    pf::ObservationToken m_hideToken;
};
