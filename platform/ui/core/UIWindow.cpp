/*
 * Turns one finger's touches, the wheel and the keys into calls on the views beneath, and manages
 * the window's keyboard panel and its layout pass. A touch lives in m_touch from began to its end:
 * touchMoved feeds its delivery sequence or, once a scroll view has claimed it, drives that view
 * instead, and touchEnded finishes whichever of the two holds it. Hooks shared by all windows let
 * a higher layer install root views, consume touches and redirect keys; an unset hook is skipped.
 * sendTouch, sendText and sendKey hold a strong reference to the window, since a handler may
 * release it.
 */
#include "platform/ui/core/UIWindow.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/core/KeyInput.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIPanGestureRecognizer.hpp"
#include "platform/ui/core/UIScrollView.hpp"

namespace pf {

namespace {
// A function-local static is built on first use, so a hook can be registered even during static
// initialisation. It starts empty, which callers test before calling it.
UIWindow::RootInstaller& rootInstaller() {
    static UIWindow::RootInstaller installer;
    return installer;
}
UIWindow::TouchInterceptor& touchInterceptor() {
    static UIWindow::TouchInterceptor interceptor;
    return interceptor;
}
UIWindow::EscapeHandler& escapeHandler() {
    static UIWindow::EscapeHandler handler;
    return handler;
}
UIWindow::KeyHolder& keyHolder() {
    static UIWindow::KeyHolder holder;
    return holder;
}

// The innermost scroll view from `view` up whose content can move along the finger's main
// axis of `translation`.
std::shared_ptr<UIScrollView> scrollViewFollowing(std::shared_ptr<UIView> view, Point translation) {
    // A tie counts as vertical. For a translation of (3, -12) the axis is vertical, so a row that
    // scrolls only sideways is passed over in favour of a list further out.
    const bool vertical = std::abs(translation.y) >= std::abs(translation.x);
    for (; view; view = view->superview()) {
        auto scroll = std::dynamic_pointer_cast<UIScrollView>(view);
        if (!scroll || !scroll->isScrollEnabled()) {
            continue;
        }
        const Point min = scroll->minimumContentOffset();
        const Point max = scroll->maximumContentOffset();
        // Content that fits its view still qualifies when it is set to bounce along this axis.
        const bool canMove = vertical ? (max.y > min.y || scroll->alwaysBounceVertical)
                                      : (max.x > min.x || scroll->alwaysBounceHorizontal);
        if (canMove) {
            return scroll;
        }
    }
    return nullptr;
}
}  // namespace

UIWindow::UIWindow(const Rect& frame) : UIView(frame) {}

UIWindow::~UIWindow() {
    // The posted closure holds a bare `this`, and even its weak_from_this() check would read a
    // destroyed window.
    m_layoutWork.cancel();
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    // The local keeps the old controller alive until the installer returns, and
    // rootViewController() already gives the new one by then. Setting the same controller again
    // passes it as both previous and next.
    auto previous = std::move(m_rootViewController);
    m_rootViewController = std::move(controller);
    if (rootInstaller()) {
        rootInstaller()(*this, previous, m_rootViewController);
    }
}

void UIWindow::setRootViewControllerInstaller(RootInstaller installer) {
    rootInstaller() = std::move(installer);
}

void UIWindow::setTouchInterceptor(TouchInterceptor interceptor) {
    touchInterceptor() = std::move(interceptor);
}

void UIWindow::setEscapeHandler(EscapeHandler handler) {
    escapeHandler() = std::move(handler);
}

void UIWindow::setKeyHolder(KeyHolder holder) {
    keyHolder() = std::move(holder);
}

void UIWindow::setSafeAreaInsets(const EdgeInsets& insets) {
    // Stored before the walk, so a view that asks the window from safeAreaInsetsDidChange() reads
    // the new insets. Parents are told before their children.
    m_safeAreaInsets = insets;
    setNeedsLayout();
    struct Walk {
        static void notify(UIView& v) {
            v.safeAreaInsetsDidChange();
            for (const auto& child : v.subviews()) {
                notify(*child);
            }
        }
    };
    Walk::notify(*this);
}

// --- the physical keyboard's panel ----------------------------------------------------------

UIColor UIWindow::keyboardPanelColor() {
    return UIColor{0.82, 0.83, 0.85, 1};
}

void UIWindow::setHasPhysicalKeyboard(bool physical) {
    m_physicalKeyboard = physical;
    // Either flag is enough to keep the panel, so it goes only when both are off;
    // showKeyboardPanel() refuses under the same condition.
    if (!physical && !m_showsKeyboardPanel) {
        hideKeyboardPanel();
    }
    // The system keys show or go: the keyboard's frame changes.
    SystemKeyboard::shared().updateFrame();
}

void UIWindow::setShowsKeyboardPanel(bool shows) {
    m_showsKeyboardPanel = shows;
    if (!shows && !m_physicalKeyboard) {
        hideKeyboardPanel();
    }
    SystemKeyboard::shared().updatePanel();
}

std::shared_ptr<UIView> UIWindow::keyboardPanel() const {
    // The panel object outlives hideKeyboardPanel(), which just detaches it, so holding a pointer
    // does not mean it shows: it must also be visible and a direct child of this window.
    return m_keyboardPanel && !m_keyboardPanel->isHidden() && m_keyboardPanel->superview().get() == this
               ? m_keyboardPanel
               : nullptr;
}

void UIWindow::showKeyboardPanel(const Rect& frame, const std::shared_ptr<UIView>& inputView,
                                 const std::shared_ptr<UIView>& accessoryView) {
    if (!m_physicalKeyboard && !m_showsKeyboardPanel) {
        return;
    }
    if (!m_keyboardPanel) {
        // The panel takes the touches that land on it, as a keyboard would.
        m_keyboardPanel = UIView::make();
        m_keyboardPanel->setBackgroundColor(keyboardPanelColor());
    }
    auto& panel = *m_keyboardPanel;
    // Swaps out each held view that is being replaced. One that has since moved to another parent
    // is left there, because removing it would pull it out of its new place.
    for (auto* held : {&m_panelInput, &m_panelAccessory}) {
        const auto& shown = held == &m_panelInput ? inputView : accessoryView;
        if (*held && *held != shown && (*held)->superview().get() == &panel) {
            (*held)->removeFromSuperview();
        }
        *held = shown;
    }
    // Screen to window coordinates: with the window at y 20, a keyboard frame at y 500 lands at
    // 480.
    const Rect local = frame.offsetBy(-this->frame().minX(), -this->frame().minY());
    panel.setFrame(local);
    panel.setHidden(false);
    CGFloat accessoryHeight = 0;
    if (accessoryView) {
        // Clamped so that neither view gets a negative height. In a panel 300 high, an accessory
        // of 44 leaves the input view 256 from y 44; one of 400 is cut to 300 and leaves it 0.
        accessoryHeight = std::min(std::max<CGFloat>(accessoryView->frame().height(), 0), local.height());
        accessoryView->setFrame(Rect{0, 0, local.width(), accessoryHeight});
        panel.addSubview(accessoryView);
    }
    if (inputView) {
        inputView->setFrame(Rect{0, accessoryHeight, local.width(), local.height() - accessoryHeight});
        panel.addSubview(inputView);
    }
    if (panel.superview().get() != this) {
        addSubview(m_keyboardPanel);
    } else {
        bringSubviewToFront(m_keyboardPanel);
    }
    // Lays the panel out now instead of waiting for the next scheduled pass.
    panel.layoutIfNeeded();
}

void UIWindow::hideKeyboardPanel() {
    if (!m_keyboardPanel) {
        return;
    }
    for (auto* held : {&m_panelInput, &m_panelAccessory}) {
        if (*held && (*held)->superview() == m_keyboardPanel) {
            (*held)->removeFromSuperview();
        }
        // Dropped even when the view now lives elsewhere, so the window does not keep it alive.
        held->reset();
    }
    m_keyboardPanel->removeFromSuperview();
}

void UIWindow::didAddSubview(const std::shared_ptr<UIView>& view) {
    // The keyboard stays in front of what is shown after it (a presented controller).
    if (auto panel = keyboardPanel(); panel && view != panel) {
        // Adding the panel itself is excluded by the test above, as is any addition while no panel
        // shows.
        bringSubviewToFront(panel);
    }
}

void UIWindow::makeKeyAndVisible() {
    setHidden(false);
    // The window must already be owned by a shared_ptr, or shared_from_this() throws.
    UIApplication::shared().setKeyWindow(std::static_pointer_cast<UIWindow>(shared_from_this()));
}

bool UIWindow::isKeyWindow() const {
    return UIApplication::shared().keyWindow().get() == this;
}

void UIWindow::scheduleLayout() {
    if (m_layoutWork.isPending()) {
        return;
    }
    // No shared_ptr owns the window yet, as during construction, or it is being destroyed: there
    // would be nothing to lock later, so the request is dropped.
    if (weak_from_this().expired()) {
        return;
    }
    // At most one layout is pending (m_layoutWork), and the destructor cancels it, so the work
    // can name the window itself: a closure that small is stored without allocating.
    m_layoutWork = postAfter(0, [this] {
        // Holds the window through the pass, in case layout code releases its last outside
        // reference.
        if (auto keep = weak_from_this().lock()) {
            layoutIfNeeded();
        }
    });
}

// --- events from the host ------------------------------------------------------------------

void UIWindow::sendTouch(UITouch::Phase phase, Point point, std::optional<double> time) {
    const double t = time.value_or(MainLoop::shared().now());
    auto keep = weak_from_this().lock();
    switch (phase) {
        case UITouch::Phase::began: {
            if (m_touch) {
                touchEnded(true, m_touch->last, t);
            }
            m_touch.emplace();
            m_touch->start = point;
            m_touch->last = point;
            m_touch->lastTime = t;
            if (touchInterceptor() && touchInterceptor()(*this, point)) {
                // m_touch stays set, so the rest of this touch is recognised and swallowed until
                // its end clears it.
                m_touch->consumed = true;
                return;
            }
            auto self = std::static_pointer_cast<UIView>(shared_from_this());
            // A finger on coasting content stops it.
            for (auto v = hitTest(point); v; v = v->superview()) {
                if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(v)) {
                    scroll->stopDecelerating();
                }
            }
            m_touch->sequence = TouchDelivery::Sequence::begin(self, point, t);
            return;
        }
        case UITouch::Phase::moved:
        case UITouch::Phase::stationary:
            touchMoved(point, t);
            return;
        case UITouch::Phase::ended:
        case UITouch::Phase::cancelled:
            touchEnded(phase == UITouch::Phase::cancelled, point, t);
            return;
    }
}

void UIWindow::touchMoved(Point point, double time) {
    if (!m_touch || m_touch->consumed) {
        return;
    }
    Touch& touch = *m_touch;
    const double ms = (time - touch.lastTime) * 1000.0;
    // Events with the same timestamp keep the previous velocity, which avoids dividing by zero.
    // Moving from x 100 to 112 in 16 ms gives 0.75 points per millisecond.
    if (ms > 0) {
        touch.velocity = {(point.x - touch.last.x) / ms, (point.y - touch.last.y) / ms};
    }
    touch.last = point;
    touch.lastTime = time;
    if (!touch.scrolling && touch.sequence) {
        const Point moved{point.x - touch.start.x, point.y - touch.start.y};
        // Measured from the first point and strictly greater: a move of (6, 8) is exactly 10 and
        // does not pass.
        if (std::hypot(moved.x, moved.y) > kTouchSlop) {
            auto scroll = scrollViewFollowing(touch.sequence->view(), moved);
            // The recogniser is asked before beginUserDrag(), so a drag it keeps never starts on
            // the scroll view. After a refusal the sequence gets the move, and the next move tries
            // again.
            if (scroll && !touch.sequence->recognizerPrecedes(*scroll, moved) && scroll->beginUserDrag()) {
                touch.sequence->takeOver(time);
                touch.scrolling = true;
                touch.scrollView = scroll;
                // The drag counts from here, not from the first point, so content does not jump by
                // the slop. Taken over at y 188 after starting at 200, a move to 180 scrolls by 8,
                // not 20.
                touch.scrollStart = point;
                touch.scrollStartOffset = scroll->contentOffset();
                return;
            }
        }
    }
    if (touch.scrolling) {
        if (auto scroll = touch.scrollView.lock()) {
            // Passes the whole translation since takeover with the offset of that moment, so
            // rounding or clamping in one step does not add up over later ones.
            scroll->moveUserDrag(touch.scrollStartOffset,
                                 {point.x - touch.scrollStart.x, point.y - touch.scrollStart.y});
        }
        // Even if the scroll view is gone, the touch is not handed back to the sequence.
        return;
    }
    if (touch.sequence) {
        touch.sequence->move(point, time);
    }
}

void UIWindow::touchEnded(bool cancelled, Point point, double time) {
    if (!m_touch) {
        return;
    }
    // A lift at a new point is first treated as a move. That also sets lastTime to the release
    // time, so such a lift never counts as resting.
    if (!cancelled && !(point == m_touch->last)) {
        touchMoved(point, time);
    }
    // Taken out of m_touch before any handler runs, so one that sends a new began finds no touch
    // under way. Moving from an optional leaves it engaged, hence the reset.
    Touch touch = std::move(*m_touch);
    m_touch.reset();
    if (touch.consumed) {
        return;
    }
    if (touch.scrolling) {
        auto scroll = touch.scrollView.lock();
        if (!scroll) {
            return;
        }
        // With the last move at 2.00 s and the release at 2.15 s, the finger has rested and the
        // content does not coast.
        const bool resting = time - touch.lastTime > kReleaseRest;
        // Negated because the offset grows as the finger moves up: a finger at -0.75 gives the
        // content 0.75.
        const Point velocity = cancelled || resting ? Point{} : Point{-touch.velocity.x, -touch.velocity.y};
        scroll->endUserDrag(velocity, true);
        return;
    }
    if (touch.sequence) {
        touch.sequence->end(cancelled ? TouchDelivery::End::cancelled : TouchDelivery::End::ended, point,
                            time);
    }
}

bool UIWindow::sendScrollWheel(Point point, Point delta) {
    for (auto v = hitTest(point); v; v = v->superview()) {
        if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(v);
            scroll && scroll->userScrollWheel(delta)) {
            return true;
        }
        // A copy, so a recogniser's action may change the view's list during the loop. At each
        // level the scroll view is tried before the recognisers.
        const auto recognizers = v->gestureRecognizers();
        for (const auto& recognizer : recognizers) {
            auto pan = std::dynamic_pointer_cast<UIPanGestureRecognizer>(recognizer);
            if (pan && pan->scrollWheel(point, delta)) {
                return true;
            }
        }
    }
    return false;
}

std::shared_ptr<UIResponder> UIWindow::keyResponder() {
    if (keyHolder()) {
        // An engaged optional holding null still returns here: the key goes nowhere and the send
        // reports false. The holder runs before firstResponder() is read, since it may change it.
        if (auto held = keyHolder()(*this)) {
            return *held;
        }
    }
    return firstResponder();
}

bool UIWindow::sendText(const std::string& text) {
    auto keep = weak_from_this().lock();
    auto responder = keyResponder();
    return responder && keys::commit(*responder, text);
}

bool UIWindow::sendKey(UIKey key) {
    auto keep = weak_from_this().lock();
    // Escape does not consult the key holder, which could move the first responder as a side
    // effect.
    auto responder = key == UIKey::escape ? nullptr : keyResponder();
    switch (key) {
        case UIKey::returnKey:
            return responder && keys::pressReturn(*responder);
        case UIKey::backspace:
            return responder && keys::backspace(*responder);
        case UIKey::deleteForward:
            return responder && keys::deleteForward(*responder);
        case UIKey::left:
            return responder && keys::moveCaret(*responder, UITextCaretMove::left);
        case UIKey::right:
            return responder && keys::moveCaret(*responder, UITextCaretMove::right);
        case UIKey::up:
            return responder && keys::moveCaret(*responder, UITextCaretMove::up);
        case UIKey::down:
            return responder && keys::moveCaret(*responder, UITextCaretMove::down);
        case UIKey::home:
            return responder && keys::moveCaret(*responder, UITextCaretMove::lineStart);
        case UIKey::end:
            return responder && keys::moveCaret(*responder, UITextCaretMove::lineEnd);
        case UIKey::escape:
            return escapeHandler() && escapeHandler()(*this);
    }
    return false;
}

}  // namespace pf
