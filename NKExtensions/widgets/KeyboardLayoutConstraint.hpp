// A layout constraint from an interface file whose constant grows by the visible height of
// the keyboard while the keyboard shows, and returns to its file value when it goes, laid
// out together with the keyboard's animation.
//
// Only a constraint loaded from a file follows the keyboard: awakeFromNib takes the loaded
// constant as the offset and starts observing the default centre's keyboard will-show and
// will-hide notifications (any sender); a constraint made in code observes nothing. The
// keyboard's animation curve is passed on unchanged as the raw animation options (not
// shifted into the curve bits). The observations end with the constraint. Main thread.
#pragma once

#include "platform/runtime/Notification.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"

class KeyboardLayoutConstraint : public pf::NSLayoutConstraint {
public:
    using pf::NSLayoutConstraint::NSLayoutConstraint;
    ~KeyboardLayoutConstraint() override;

    void awakeFromNib() override;

    virtual void keyboardWillShowNotification(const pf::Notification& notification);
    virtual void keyboardWillHideNotification(const pf::Notification& notification);
    // Lays out the constrained views: each item's view, or a layout guide's owning view.
    virtual void layoutViews();
    // constant = offset + keyboardVisibleHeight.
    virtual void updateConstant();

    pf::CGFloat offset() const { return m_offset; }
    pf::CGFloat keyboardVisibleHeight() const { return m_keyboardVisibleHeight; }

private:
    void animateWithKeyboard(const pf::Notification& notification);

    pf::CGFloat m_offset = 0;
    pf::CGFloat m_keyboardVisibleHeight = 0;
    pf::ObservationToken m_showToken;
    pf::ObservationToken m_hideToken;
};
