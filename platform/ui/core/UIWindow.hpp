// The top of a view tree on screen: holds the root view controller, the first responder of
// its tree, the safe-area insets of the device, and runs layout passes that views ask for.
//
// It is also where a host's input arrives. One finger's touches (began, moved, ended or
// cancelled at a window point) go to the view under the first point and its gesture
// recognisers; once the finger has moved further than the touch slop inside a scroll view
// that can scroll, the scroll view takes the touch over (unless a recogniser's delegate keeps
// the drag, gestureRecognizerShouldPrecedeScrollView), follows the finger and, released with
// velocity, coasts on the main loop's clock. The mouse wheel goes to the innermost view under
// the pointer that takes it: a scroll view whose content can move, or a view with a pan
// recogniser that follows the wheel. Typed text and the Backspace, Delete, Return,
// arrow, Home and End keys go to the first responder, unless what the controller layer shows on
// top holds them (an alert, a presented screen: see setKeyHolder); Escape goes to the handler the
// controller layer registers.
//
// A window may have a physical keyboard (hosts with a real keyboard turn it on). As on a
// tablet with a hardware keyboard, the system keys then never show: the keyboard's frame holds
// only the first responder's input accessory view and input view (none at all for a plain
// text field), the screens are told of that frame as ever (SystemKeyboard's notifications),
// and the window shows it as a panel in front of everything else it holds, the accessory
// along its top and the input view under that, so they can be seen and touched. A window may
// instead show the on-screen keyboard's whole frame as that panel, the system keys' area
// included (pictures of the phone's screen do, drawing keys on it). Otherwise the keyboard is
// only modelled, as tests expect.
//
// The window owns its root controller (strongly) and knows its first responder weakly.
// Putting the root controller's view into the window belongs to the controller layer, which
// registers how (setRootViewControllerInstaller). Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/core/TouchDelivery.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UIViewController;
class UIScrollView;

// The keys the window handles itself; text keys arrive as text. Delete erases after the caret;
// the arrows, Home and End move it.
enum class UIKey { returnKey, backspace, escape, deleteForward, left, right, up, down, home, end };

class UIWindow : public UIView {
public:
    explicit UIWindow(const Rect& frame = Rect::zero());
    ~UIWindow() override;

    const std::shared_ptr<UIViewController>& rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<UIViewController> controller);
    // How the controller layer installs a root controller's view (set once at start-up).
    using RootInstaller = std::function<void(UIWindow&, const std::shared_ptr<UIViewController>& previous,
                                             const std::shared_ptr<UIViewController>& next)>;
    static void setRootViewControllerInstaller(RootInstaller installer);

    // The safe-area insets of the device (set by tests and hosts).
    const EdgeInsets& windowSafeAreaInsets() const { return m_safeAreaInsets; }
    void setSafeAreaInsets(const EdgeInsets& insets);

    // Makes this the application's key window and shows it.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    std::shared_ptr<UIResponder> firstResponder() const { return m_firstResponder.lock(); }

    bool hasPhysicalKeyboard() const { return m_physicalKeyboard; }
    void setHasPhysicalKeyboard(bool physical);
    // Whether the on-screen keyboard's frame shows as the panel (without a physical keyboard).
    bool showsKeyboardPanel() const { return m_showsKeyboardPanel; }
    void setShowsKeyboardPanel(bool shows);
    // The panel standing for the keyboard while it shows in this window; none otherwise.
    std::shared_ptr<UIView> keyboardPanel() const;
    // Shows the panel at `frame` (screen coordinates) holding the accessory and input views
    // (the system keeps calling it as the keyboard changes), or hides it.
    void showKeyboardPanel(const Rect& frame, const std::shared_ptr<UIView>& inputView,
                           const std::shared_ptr<UIView>& accessoryView);
    void hideKeyboardPanel();
    // The panel's colour where no input view covers it.
    static UIColor keyboardPanelColor();

    void didAddSubview(const std::shared_ptr<UIView>& view) override;

    // Asks for a layout pass of the whole tree on a later main-loop turn (once per turn).
    void scheduleLayout();

    // --- events from the host ---
    // How far (points) a finger moves before a scroll view under it takes the touch.
    static constexpr CGFloat kTouchSlop = 10;
    // A finger resting this long (seconds) after its last move lets go without velocity.
    static constexpr double kReleaseRest = 0.1;
    // A touch of the one finger at `point` (window coordinates) at `time` (the main loop's
    // now when none). A began while a sequence is under way cancels that one first; a move or
    // end without a began is ignored.
    void sendTouch(UITouch::Phase phase, Point point, std::optional<double> time = std::nullopt);
    // The wheel under `point` moves the content by `delta` (points, in the direction the
    // offset grows). False when no view there took it.
    bool sendScrollWheel(Point point, Point delta);
    // Text from the keyboard (a key's character, an input method's commit, a paste), given to
    // the first responder as one edit of the whole text; and the keys. False when nothing took
    // them.
    bool sendText(const std::string& text);
    bool sendKey(UIKey key);

    // The controller layer's part of the input (set once at start-up): the interceptor sees
    // each touch's first point before hit-testing and may consume the whole touch (a tap
    // outside a popover); the escape handler closes what is on top (what the shown screens
    // have open, the back item, a presented controller). Each returns whether it acted.
    using TouchInterceptor = std::function<bool(UIWindow&, Point)>;
    static void setTouchInterceptor(TouchInterceptor interceptor);
    using EscapeHandler = std::function<bool(UIWindow&)>;
    static void setEscapeHandler(EscapeHandler handler);
    // The controller layer's hold on the keys (set once at start-up), asked before each key
    // but Escape: while what it shows on top keeps the keyboard to itself (an alert or another
    // presented screen, as it keeps the touches), it names the responder the key goes to, or none
    // when the key goes nowhere; std::nullopt leaves the key to the first responder. It may move
    // the first responder into what holds the keys.
    using KeyHolder = std::function<std::optional<std::shared_ptr<UIResponder>>(UIWindow&)>;
    static void setKeyHolder(KeyHolder holder);

private:
    friend class UIResponder;
    void setFirstResponder(const std::shared_ptr<UIResponder>& responder) { m_firstResponder = responder; }
    // Where a key other than Escape goes: the key holder's choice, else the first responder.
    std::shared_ptr<UIResponder> keyResponder();

    std::shared_ptr<UIViewController> m_rootViewController;
    EdgeInsets m_safeAreaInsets;
    std::weak_ptr<UIResponder> m_firstResponder;
    Cancellable m_layoutWork;
    bool m_physicalKeyboard = false;
    bool m_showsKeyboardPanel = false;
    std::shared_ptr<UIView> m_keyboardPanel;
    // The views the panel holds, which it lets go of when it hides or they change.
    std::shared_ptr<UIView> m_panelInput;
    std::shared_ptr<UIView> m_panelAccessory;

    // The finger's sequence under way.
    struct Touch {
        // Declared so that the member initialisers below are not needed while UIWindow is
        // still incomplete (clang checks std::optional::emplace's constructibility early).
        Touch() {}
        std::unique_ptr<TouchDelivery::Sequence> sequence;
        bool consumed = false;  // the interceptor took it
        Point start;
        Point last;
        double lastTime = 0;
        Point velocity;  // of the finger, points per millisecond
        std::weak_ptr<UIScrollView> scrollView;
        bool scrolling = false;
        Point scrollStart;        // finger point when the scroll view took over
        Point scrollStartOffset;  // content offset then
    };
    std::optional<Touch> m_touch;
    void touchMoved(Point point, double time);
    void touchEnded(bool cancelled, Point point, double time);
};

}  // namespace pf
