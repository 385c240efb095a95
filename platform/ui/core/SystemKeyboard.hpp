// The on-screen keyboard, simulated: it appears when a responder that shows a keyboard
// becomes first responder and disappears when it resigns, posting the platform's
// will-show, did-show, will-hide and did-hide notifications on the default centre.
//
// Each notification's user info holds the end frame (a Rect under
// kUIKeyboardFrameEndUserInfoKey), the animation duration (a double) and the animation curve
// (a std::uint64_t). Tests may change each of them or leave any out (userInfoSettings()).
// The keyboard's height is that of the system keys, or of the custom input view, plus the
// accessory's. An input view takes its frame's height (its intrinsic height when the frame
// has none); one that sizes itself (UIView::sizesItselfAsInputView) takes the height its
// constraints and content give it at the screen's width.
// Registered frame trackers hear every change of the keyboard's frame, interactive ones
// included. The keyboard remembers which input view and accessory it shows; they change only
// when a responder becomes first or reloads its input views.
//
// For a responder in a window with a physical keyboard (UIWindow::hasPhysicalKeyboard) the
// system keys never show, as on a tablet with a hardware keyboard: the keyboard's frame holds
// only the input view and the accessory, and has no height without them. In such a window, or
// one that shows the keyboard's panel (UIWindow::showsKeyboardPanel), the keyboard's frame is
// also shown as the window's keyboard panel, holding the input and accessory views, from the
// will-show notification until the will-hide one.
//
// One keyboard per service context; main thread. Trackers are held weakly; the input views
// shown are held strongly while shown.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/runtime/Notification.hpp"

namespace pf {

class UIResponder;
class UIView;
class UIWindow;

inline constexpr const char* kUIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kUIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kUIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kUIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kUIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kUIKeyboardAnimationDurationUserInfoKey =
    "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kUIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

// Told of every change of the keyboard's frame (frames in screen coordinates).
class KeyboardFrameTracker {
public:
    virtual ~KeyboardFrameTracker() = default;
    virtual void keyboardFrameDidChange(const Rect& frame, bool visible) = 0;
};

class SystemKeyboard {
public:
    // What the notifications carry. An empty member is left out of the user info.
    struct UserInfoSettings {
        bool includeEndFrame = true;
        // The end frame the notifications carry instead of the keyboard's computed one (the
        // keyboard itself and its frame trackers keep the computed frame).
        std::optional<Rect> endFrame;
        std::optional<double> animationDuration = 0.25;
        std::optional<std::uint64_t> animationCurve = 7;
    };

    static SystemKeyboard& shared();

    bool isVisible() const { return m_visible; }
    // The frame on screen while visible; below the screen otherwise.
    Rect frame() const { return m_frame; }
    // The custom keyboard shown (none while the system keys show or while hidden).
    const std::shared_ptr<UIView>& shownInputView() const { return m_inputView; }
    const std::shared_ptr<UIView>& shownAccessoryView() const { return m_accessoryView; }
    std::shared_ptr<UIResponder> owner() const { return m_owner.lock(); }

    // Height of the system keys (default 216); an input view brings its own height.
    CGFloat systemKeysHeight() const { return m_systemKeysHeight; }
    void setSystemKeysHeight(CGFloat height) { m_systemKeysHeight = height; }
    UserInfoSettings& userInfoSettings() { return m_settings; }

    // --- called by responders ---
    void present(const std::shared_ptr<UIResponder>& responder);
    void reload(const std::shared_ptr<UIResponder>& responder);
    void dismiss(const std::shared_ptr<UIResponder>& responder);

    // Moves the visible keyboard (an interactive drag); trackers hear it, nothing is posted.
    void moveFrame(const Rect& frame);

    void addFrameTracker(const std::weak_ptr<KeyboardFrameTracker>& tracker);

    // Shows the keyboard's frame in the owner's window when that has a physical keyboard or
    // shows the panel; hides the panel of the window that showed it before otherwise (called
    // again when a window's setting changes).
    void updatePanel();
    // Works the visible keyboard's frame out again (the owner's window gained or lost its
    // physical keyboard): a new frame is posted as a keyboard that shows anew; then the panel
    // is updated.
    void updateFrame();

    // The keyboard click: counted always; played only while the visible input view or
    // accessory enables input clicks.
    void playInputClick();
    int inputClickRequests() const { return m_clickRequests; }
    int inputClicksPlayed() const { return m_clicksPlayed; }

private:
    Rect shownFrame() const;
    // The owner's window has a physical keyboard: no system keys show.
    bool systemKeysHidden() const;
    Rect hiddenFrame() const;
    UserInfo userInfo(const Rect& endFrame) const;
    void notifyTrackers();

    bool m_visible = false;
    Rect m_frame;
    std::shared_ptr<UIView> m_inputView;
    std::shared_ptr<UIView> m_accessoryView;
    std::weak_ptr<UIResponder> m_owner;
    std::weak_ptr<UIWindow> m_panelWindow;
    CGFloat m_systemKeysHeight = 216;
    UserInfoSettings m_settings;
    std::vector<std::weak_ptr<KeyboardFrameTracker>> m_trackers;
    int m_clickRequests = 0;
    int m_clicksPlayed = 0;
};

}  // namespace pf
