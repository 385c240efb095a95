#include "Merrow/chatinputs/OVKeyboard2LayoutConstraint.hpp"

#include "Merrow/chatinputs/KeyboardNotificationInfo.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"

OVKeyboard2LayoutConstraint::~OVKeyboard2LayoutConstraint() = default;

void OVKeyboard2LayoutConstraint::awakeFromNib() {
    pf::NSLayoutConstraint::awakeFromNib();
    m_offset = constant();
    auto center = pf::NotificationCenter::defaultCenter();
    std::weak_ptr<pf::NSLayoutConstraint> weakSelf = shared_from_this();
    m_showToken = center->addObserver(
        weakSelf, pf::kUIKeyboardWillShowNotification, [weakSelf](const pf::Notification& notification) {
            if (auto self = std::static_pointer_cast<OVKeyboard2LayoutConstraint>(weakSelf.lock())) {
                self->keyboardWillShowNotification(notification);
            }
        });
    m_hideToken = center->addObserver(
        weakSelf, pf::kUIKeyboardWillHideNotification, [weakSelf](const pf::Notification& notification) {
            if (auto self = std::static_pointer_cast<OVKeyboard2LayoutConstraint>(weakSelf.lock())) {
                self->keyboardWillHideNotification(notification);
            }
        });
}

void OVKeyboard2LayoutConstraint::keyboardWillShowNotification(const pf::Notification& notification) {
    if (!listenKeyboard) {
        m_keyboardVisibleHeight = 0;
        updateConstant();
        return;
    }
    if (notification.userInfo.empty()) {
        return;
    }
    if (auto height = ov::keyboardEndFrameHeight(notification)) {
        m_keyboardVisibleHeight = *height;
    }
    updateConstant();
    ov::layOutKeyWindowAlongKeyboard(notification);
}

void OVKeyboard2LayoutConstraint::keyboardWillHideNotification(const pf::Notification& notification) {
    m_keyboardVisibleHeight = 0;
    updateConstant();
    if (listenKeyboard && !notification.userInfo.empty()) {
        ov::layOutKeyWindowAlongKeyboard(notification);
    }
}

void OVKeyboard2LayoutConstraint::updateConstant() {
    setConstant(m_offset + m_keyboardVisibleHeight);
}
