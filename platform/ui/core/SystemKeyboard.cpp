/*
 * Keeps the state of the on-screen keyboard: its owner, the views it shows, its frame and whether
 * it is up. A responder drives it through present(), reload() and dismiss(); the last two ignore a
 * responder that is not the current owner. Whenever the frame is set, the state is written first,
 * then the window's panel is updated, then the trackers are told. Showing, hiding and a recomputed
 * frame are also wrapped in will and did notifications, while moveFrame() posts none.
 */
#include "platform/ui/core/SystemKeyboard.hpp"

#include <algorithm>

#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/ui/core/UIDevice.hpp"
#include "platform/ui/core/UIResponder.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIView.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {

SystemKeyboard& SystemKeyboard::shared() {
    // Looked up on each call instead of being kept in a static, so the result follows the current
    // service context.
    return *ServiceContext::current().get<SystemKeyboard>();
}

namespace {

CGFloat fittingHeight(UIView& view) {
    // Asks for the smallest height at the full screen width: the width is required, while the
    // height of 0 is a weak target that the view's own constraints can override.
    const Size fitting = view.systemLayoutSizeFitting(
        {UIScreen::main().bounds().width(), 0}, LayoutPriority::required, LayoutPriority::fittingSizeLevel);
    if (fitting.height > 0) {
        return fitting.height;
    }
    const Size intrinsic = view.intrinsicContentSize();
    return intrinsic.height > 0 ? intrinsic.height : 0;
}

// Tries the fitted height for views that size themselves, then the frame's height, then the
// intrinsic one. The result is never negative, so a missing or unsized view adds nothing to the
// keyboard.
CGFloat heightOf(const std::shared_ptr<UIView>& view) {
    if (!view) {
        return 0;
    }
    if (view->sizesItselfAsInputView()) {
        if (const CGFloat h = fittingHeight(*view); h > 0) {
            return h;
        }
    }
    const CGFloat h = view->frame().height();
    if (h > 0) {
        return h;
    }
    const Size intrinsic = view->intrinsicContentSize();
    return intrinsic.height > 0 ? intrinsic.height : 0;
}

}  // namespace

// Without a live owner in a window this is false, so the system keys count towards the height.
bool SystemKeyboard::systemKeysHidden() const {
    auto owner = m_owner.lock();
    auto window = owner ? owner->responderWindow() : nullptr;
    return window && window->hasPhysicalKeyboard();
}

Rect SystemKeyboard::shownFrame() const {
    const Rect screen = UIScreen::main().bounds();
    // A custom input view replaces the system keys even when a physical keyboard is present; the
    // accessory view adds to either. On a screen 800 high, keys of 300 and an accessory of 44 give
    // a height of 344 and a top at 456; with the system keys hidden, 44 and 756.
    const CGFloat keys = m_inputView ? heightOf(m_inputView) : systemKeysHidden() ? 0 : m_systemKeysHeight;
    const CGFloat height = keys + heightOf(m_accessoryView);
    return {screen.minX(), screen.maxY() - height, screen.width(), height};
}

Rect SystemKeyboard::hiddenFrame() const {
    const Rect screen = UIScreen::main().bounds();
    // Keeps the current height so that hiding is a purely vertical move to just below the screen.
    const CGFloat height = m_frame.height() > 0 ? m_frame.height() : m_systemKeysHeight;
    return {screen.minX(), screen.maxY(), screen.width(), height};
}

UserInfo SystemKeyboard::userInfo(const Rect& endFrame) const {
    UserInfo info;
    if (m_settings.includeEndFrame) {
        // A configured end frame changes what observers are told, not m_frame. Each entry can be
        // absent, depending on the settings.
        info[kUIKeyboardFrameEndUserInfoKey] = m_settings.endFrame.value_or(endFrame);
    }
    if (m_settings.animationDuration) {
        info[kUIKeyboardAnimationDurationUserInfoKey] = *m_settings.animationDuration;
    }
    if (m_settings.animationCurve) {
        info[kUIKeyboardAnimationCurveUserInfoKey] = *m_settings.animationCurve;
    }
    return info;
}

void SystemKeyboard::present(const std::shared_ptr<UIResponder>& responder) {
    // Set before shownFrame(), which finds the window and its physical keyboard through the owner.
    // If the keyboard is already up, ownership passes straight to the new responder without any
    // hide notification.
    m_owner = responder;
    m_inputView = responder->inputView();
    m_accessoryView = responder->inputAccessoryView();
    const Rect end = shownFrame();
    auto center = NotificationCenter::defaultCenter();
    // Observers of the will notification still find the old m_visible and m_frame; those of the
    // did notification find the new ones.
    center->post(kUIKeyboardWillShowNotification, {}, userInfo(end));
    m_visible = true;
    m_frame = end;
    updatePanel();
    notifyTrackers();
    center->post(kUIKeyboardDidShowNotification, {}, userInfo(end));
}

void SystemKeyboard::reload(const std::shared_ptr<UIResponder>& responder) {
    if (!m_visible || m_owner.lock() != responder) {
        return;
    }
    m_inputView = responder->inputView();
    m_accessoryView = responder->inputAccessoryView();
    // The same frame may hold other views: the panel is updated either way.
    updateFrame();
}

void SystemKeyboard::dismiss(const std::shared_ptr<UIResponder>& responder) {
    // If B has presented since A did, a late dismiss from A is ignored and B's keyboard stays up.
    if (!m_visible || m_owner.lock() != responder) {
        return;
    }
    const Rect end = hiddenFrame();
    auto center = NotificationCenter::defaultCenter();
    center->post(kUIKeyboardWillHideNotification, {}, userInfo(end));
    m_visible = false;
    m_frame = end;
    m_inputView.reset();
    m_accessoryView.reset();
    m_owner.reset();
    // With m_visible already false, updatePanel() finds no window to show in and hides the panel
    // where it was.
    updatePanel();
    notifyTrackers();
    center->post(kUIKeyboardDidHideNotification, {}, userInfo(end));
}

void SystemKeyboard::updateFrame() {
    const Rect end = shownFrame();
    // When the keyboard is hidden or the frame is unchanged, neither notifications nor trackers
    // fire.
    if (!m_visible || end == m_frame) {
        updatePanel();
        return;
    }
    auto center = NotificationCenter::defaultCenter();
    center->post(kUIKeyboardWillShowNotification, {}, userInfo(end));
    m_frame = end;
    updatePanel();
    notifyTrackers();
    center->post(kUIKeyboardDidShowNotification, {}, userInfo(end));
}

void SystemKeyboard::moveFrame(const Rect& frame) {
    if (!m_visible) {
        return;
    }
    // The moved frame lasts until the next updateFrame(), which compares against it and goes back
    // to the computed one.
    m_frame = frame;
    updatePanel();
    notifyTrackers();
}

void SystemKeyboard::updatePanel() {
    auto owner = m_owner.lock();
    auto window = m_visible && owner ? owner->responderWindow() : nullptr;
    // The panel lives in one window at a time, so it leaves the previous window when the owner is
    // in another one or the keyboard is down.
    if (auto previous = m_panelWindow.lock(); previous && previous != window) {
        previous->hideKeyboardPanel();
    }
    m_panelWindow.reset();
    if (window && (window->hasPhysicalKeyboard() || window->showsKeyboardPanel())) {
        window->showKeyboardPanel(m_frame, m_inputView, m_accessoryView);
        m_panelWindow = window;
    }
}

void SystemKeyboard::addFrameTracker(const std::weak_ptr<KeyboardFrameTracker>& tracker) {
    m_trackers.push_back(tracker);
}

void SystemKeyboard::notifyTrackers() {
    m_trackers.erase(
        std::remove_if(m_trackers.begin(), m_trackers.end(), [](const auto& t) { return t.expired(); }),
        m_trackers.end());
    // Iterates over a copy because a callback may call addFrameTracker() and reallocate
    // m_trackers. A tracker added that way is first told of the next change.
    const auto trackers = m_trackers;
    for (const auto& weak : trackers) {
        if (auto tracker = weak.lock()) {
            tracker->keyboardFrameDidChange(m_frame, m_visible);
        }
    }
}

void SystemKeyboard::playInputClick() {
    // Requests are counted even while the keyboard is down; m_clicksPlayed grows when it is up and
    // either custom view allows clicks.
    ++m_clickRequests;
    if (!m_visible) {
        return;
    }
    const bool enabled = (m_inputView && m_inputView->enableInputClicksWhenVisible()) ||
                         (m_accessoryView && m_accessoryView->enableInputClicksWhenVisible());
    if (enabled) {
        ++m_clicksPlayed;
    }
}

UIDevice& UIDevice::current() {
    static UIDevice device;
    return device;
}

void UIDevice::playInputClick() {
    SystemKeyboard::shared().playInputClick();
}

}  // namespace pf
