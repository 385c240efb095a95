/*
 * Keeps a constraint's constant in step with the keyboard. Loading from a nib stores the file
 * constant as the offset and registers two observers. Each notification first updates the visible
 * height, then recomputes the constant, and last animates the layout with the keyboard's own
 * duration and curve. With an offset of 10, a keyboard 300 high and a bottom inset of 34, the
 * constant becomes 276, and it returns to 10 on hide.
 */
#include "NKExtensions/widgets/KeyboardLayoutConstraint.hpp"

#include <cstdint>

#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UILayoutGuide.hpp"
#include "platform/ui/core/UIView.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

// A number carried as any unsigned or signed integer type, or as a floating-point number.
std::uint64_t asUnsigned(const std::any& value) {
    if (const auto* v = std::any_cast<std::uint64_t>(&value)) {
        return *v;
    }
    if (const auto* v = std::any_cast<unsigned>(&value)) {
        return *v;
    }
    if (const auto* v = std::any_cast<unsigned long>(&value)) {
        return *v;
    }
    if (const auto* v = std::any_cast<int>(&value)) {
        return static_cast<std::uint64_t>(*v);
    }
    if (const auto* v = std::any_cast<long>(&value)) {
        return static_cast<std::uint64_t>(*v);
    }
    return static_cast<std::uint64_t>(pf::asCGFloat(value));
}

// A layout guide cannot be laid out itself, so its owning view is used, and only from system
// version 9. An item with neither is skipped.
void layOut(const pf::NSLayoutItem& item) {
    if (auto view = item.view()) {
        view->layoutIfNeeded();
    } else if (auto guide = item.guide(); guide && pf::PlatformInfo::current().osMajor >= 9) {
        if (auto owner = guide->owningView()) {
            owner->layoutIfNeeded();
        }
    }
}

}  // namespace

KeyboardLayoutConstraint::~KeyboardLayoutConstraint() = default;

void KeyboardLayoutConstraint::awakeFromNib() {
    pf::NSLayoutConstraint::awakeFromNib();
    // Read before observing starts, so the offset is the file value without any keyboard height in
    // it.
    m_offset = constant();
    auto center = pf::NotificationCenter::defaultCenter();
    // The handlers hold the constraint weakly: a strong capture would let its own registrations
    // keep it alive.
    std::weak_ptr<pf::NSLayoutConstraint> weakSelf = shared_from_this();
    auto handler = [weakSelf](bool show) {
        return [weakSelf, show](const pf::Notification& notification) {
            auto self = std::static_pointer_cast<KeyboardLayoutConstraint>(weakSelf.lock());
            if (!self) {
                return;
            }
            if (show) {
                self->keyboardWillShowNotification(notification);
            } else {
                self->keyboardWillHideNotification(notification);
            }
        };
    };
    m_showToken = center->addObserver(weakSelf, pf::kUIKeyboardWillShowNotification, handler(true));
    m_hideToken = center->addObserver(weakSelf, pf::kUIKeyboardWillHideNotification, handler(false));
}

void KeyboardLayoutConstraint::keyboardWillShowNotification(const pf::Notification& notification) {
    if (notification.userInfo.empty()) {
        return;
    }
    if (const auto* endFrame = notification.info(pf::kUIKeyboardFrameEndUserInfoKey)) {
        if (const auto* frame = std::any_cast<pf::Rect>(endFrame)) {
            // From version 11 the bottom safe area is taken off the keyboard's height; with no key
            // window the inset counts as 0.
            if (pf::PlatformInfo::current().osMajor >= 11) {
                pf::CGFloat bottomInset = 0;
                if (auto window = pf::UIApplication::shared().keyWindow()) {
                    bottomInset = window->windowSafeAreaInsets().bottom;
                }
                m_keyboardVisibleHeight = frame->size.height - bottomInset;
            } else {
                m_keyboardVisibleHeight = frame->size.height;
            }
        }
    }
    // Runs even when no end frame was found, in which case the previous height still applies.
    updateConstant();
    animateWithKeyboard(notification);
}

void KeyboardLayoutConstraint::keyboardWillHideNotification(const pf::Notification& notification) {
    m_keyboardVisibleHeight = 0;
    // Done before the check below, so a notification without details still restores the constant,
    // only without animation.
    updateConstant();
    if (notification.userInfo.empty()) {
        return;
    }
    animateWithKeyboard(notification);
}

void KeyboardLayoutConstraint::animateWithKeyboard(const pf::Notification& notification) {
    const auto* duration = notification.info(pf::kUIKeyboardAnimationDurationUserInfoKey);
    const auto* curve = notification.info(pf::kUIKeyboardAnimationCurveUserInfoKey);
    // Without both values no layout is forced here; the new constant waits for the next layout
    // pass.
    if (duration == nullptr || curve == nullptr) {
        return;
    }
    std::weak_ptr<pf::NSLayoutConstraint> weakSelf = shared_from_this();
    // The constant is already changed by now, so the layout inside the block is what makes the
    // views move with the animation.
    pf::UIView::animate(
        static_cast<double>(pf::asCGFloat(*duration)), 0.1,
        static_cast<pf::UIViewAnimationOptions>(asUnsigned(*curve)), [weakSelf] {
            if (auto self = std::static_pointer_cast<KeyboardLayoutConstraint>(weakSelf.lock())) {
                self->layoutViews();
            }
        });
}

void KeyboardLayoutConstraint::layoutViews() {
    layOut(firstItem());
    layOut(secondItem());
}

void KeyboardLayoutConstraint::updateConstant() {
    // Computed from the offset and not from the current constant, so repeated show notifications
    // replace the height and do not add up.
    setConstant(m_offset + m_keyboardVisibleHeight);
}
