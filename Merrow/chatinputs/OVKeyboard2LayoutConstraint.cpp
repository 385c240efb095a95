/*
 * Ties a layout constraint to the keyboard: waking records the loaded constant and starts
 * observing, and each notification is then passed to shared helpers along with the constraint and,
 * on hiding, whether to animate.
 */
#include "Merrow/chatinputs/OVKeyboard2LayoutConstraint.hpp"

#include "Merrow/chatinputs/KeyboardNotificationInfo.hpp"

OVKeyboard2LayoutConstraint::~OVKeyboard2LayoutConstraint() = default;

void OVKeyboard2LayoutConstraint::awakeFromNib() {
    pf::NSLayoutConstraint::awakeFromNib();
    // Recorded before observing starts, so that no notification meets an offset still at 0.
    m_offset = constant();
    ov::observeKeyboardWillShowAndHide(*this, m_showToken, m_hideToken);
}

void OVKeyboard2LayoutConstraint::keyboardWillShowNotification(const pf::Notification& notification) {
    if (!listenKeyboard) {
        // Back to the file constant, without the keyboard's animation.
        ov::followKeyboardWillHide(*this, notification, false);
        return;
    }
    ov::followKeyboardWillShow(*this, notification);
}

void OVKeyboard2LayoutConstraint::keyboardWillHideNotification(const pf::Notification& notification) {
    ov::followKeyboardWillHide(*this, notification, listenKeyboard);
}

// The setters only store; this applies them: offset 10 and height 300 give 310.
void OVKeyboard2LayoutConstraint::updateConstant() {
    setConstant(m_offset + m_keyboardVisibleHeight);
}
