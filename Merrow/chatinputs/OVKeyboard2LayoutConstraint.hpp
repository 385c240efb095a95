// A layout constraint that follows the system keyboard: placed in an interface file (the
// bottom constraint of the conversation screen's input slot), its constant becomes the file's
// constant plus the keyboard's height while the keyboard shows, and the file's constant again
// when it hides, laid out with the keyboard's own animation.
//
// awakeFromNib takes the loaded constant as `offset` and starts observing the default centre's
// keyboard will-show and will-hide notifications (any sender); a constraint made in code and
// never woken observes nothing. The height is that of the keyboard's whole end frame. With
// `listenKeyboard` off the constraint stays at its file constant. The keyboard's animation
// curve goes into the curve bits of the animation options (shifted left by 16), with no delay,
// and the animation lays out the key window. The observations end with the constraint. Main
// thread.
#pragma once

#include "platform/runtime/Notification.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"

class OVKeyboard2LayoutConstraint : public pf::NSLayoutConstraint {
public:
    using pf::NSLayoutConstraint::NSLayoutConstraint;
    ~OVKeyboard2LayoutConstraint() override;

    // When false, the keyboard's height is ignored. Nothing in the framework changes it.
    bool listenKeyboard = true;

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
