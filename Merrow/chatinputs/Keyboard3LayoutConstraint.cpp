/*
 * Keeps the constraint's constant at its original value plus the keyboard's height, leaving the
 * notification handling to the shared keyboard helpers.
 */
#include "Merrow/chatinputs/Keyboard3LayoutConstraint.hpp"

#include "Merrow/chatinputs/KeyboardNotificationInfo.hpp"

Keyboard3LayoutConstraint::~Keyboard3LayoutConstraint() = default;

void Keyboard3LayoutConstraint::awakeFromNib() {
    pf::NSLayoutConstraint::awakeFromNib();
    m_offset = constant();
    ov::observeKeyboardWillShowAndHide(*this, m_showToken, m_hideToken);
}

void Keyboard3LayoutConstraint::keyboardWillShowNotification(const pf::Notification& notification) {
    ov::followKeyboardWillShow(*this, notification);
}

void Keyboard3LayoutConstraint::keyboardWillHideNotification(const pf::Notification& notification) {
    ov::followKeyboardWillHide(*this, notification);
}

void Keyboard3LayoutConstraint::updateConstant() {
    // Starting from the offset avoids adding up heights: with offset 8, keyboards of 300 and then
    // 340 give 308 and 348.
    setConstant(m_offset + m_keyboardVisibleHeight);
}
