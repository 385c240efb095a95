/*
 * Turns the touches fed to a recogniser into state changes, and those into action calls. The base
 * keeps the touch, the state and the targets, and its setState sends the actions. A tap reports a
 * single ended once enough lifts are counted, while a pan goes through began and changed to ended.
 * Both ask shouldBegin before they report anything. A pan begins only from possible, so reset has
 * to run between two gestures.
 */
#include "platform/ui/core/UIGestureRecognizer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/core/UIPanGestureRecognizer.hpp"
#include "platform/ui/core/UITapGestureRecognizer.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

UIGestureRecognizer::UIGestureRecognizer(const std::shared_ptr<NSObject>& target, Selector action) {
    addTarget(target, std::move(action));
}

UIGestureRecognizer::~UIGestureRecognizer() = default;

void UIGestureRecognizer::addTarget(const std::shared_ptr<NSObject>& target, Selector action) {
    for (const auto& t : m_targets) {
        if (t.target.lock() == target && t.action == action) {
            return;
        }
    }
    m_targets.push_back(Target{target, std::move(action)});
}

void UIGestureRecognizer::removeTarget(const std::shared_ptr<NSObject>& target, const Selector* action) {
    m_targets.erase(std::remove_if(m_targets.begin(), m_targets.end(),
                                   [&](const Target& t) {
                                       // A null target or action matches every entry, so passing
                                       // null for both empties the list.
                                       return (!target || t.target.lock() == target) &&
                                              (action == nullptr || t.action == *action);
                                   }),
                    m_targets.end());
}

Point UIGestureRecognizer::location(const UIView* view) const {
    return m_touch ? m_touch->location(view) : Point{};
}

void UIGestureRecognizer::touchesBegan(const std::shared_ptr<UITouch>& touch) {
    m_touch = touch;
}
void UIGestureRecognizer::touchesMoved(const std::shared_ptr<UITouch>&) {}
void UIGestureRecognizer::touchesEnded(const std::shared_ptr<UITouch>&) {}
void UIGestureRecognizer::touchesCancelled(const std::shared_ptr<UITouch>&) {
    // Only a gesture that had begun is reported as cancelled; one still in possible stays there
    // and its targets hear nothing.
    if (m_state == UIGestureRecognizerState::began || m_state == UIGestureRecognizerState::changed) {
        setState(UIGestureRecognizerState::cancelled);
    }
}

void UIGestureRecognizer::reset() {
    m_state = UIGestureRecognizerState::possible;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    // Stored before the actions run, so a target reading state() sees the new value. Setting
    // changed again sends the actions again.
    m_state = state;
    switch (state) {
        case UIGestureRecognizerState::began:
        case UIGestureRecognizerState::changed:
        case UIGestureRecognizerState::ended:
        case UIGestureRecognizerState::cancelled:
            sendActions();
            break;
        default:
            break;
    }
}

bool UIGestureRecognizer::shouldBegin() {
    if (auto d = m_delegate.lock()) {
        // The delegate can only refuse: true or no answer still leaves the decision to the touched
        // view. Without a touch, as for a wheel turn, the delegate alone decides.
        if (auto answer = d->gestureRecognizerShouldBegin(*this); answer && !*answer) {
            return false;
        }
    }
    if (auto touched = m_touch ? m_touch->view() : nullptr) {
        return touched->gestureRecognizerShouldBegin(*this);
    }
    return true;
}

void UIGestureRecognizer::sendActions() {
    // Holds a reference while the actions run, since one of them may drop the last other owner of
    // this recogniser.
    auto keep = weak_from_this().lock();
    // Iterates over a copy because an action may add or remove targets; such a change counts from
    // the next send.
    const auto targets = m_targets;
    for (const auto& t : targets) {
        if (auto target = t.target.lock()) {
            t.action.perform(*target, *this);
        }
    }
}

// --- tap -----------------------------------------------------------------------------------------

namespace {
CGFloat distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
}  // namespace

void UITapGestureRecognizer::touchesBegan(const std::shared_ptr<UITouch>& touch) {
    UIGestureRecognizer::touchesBegan(touch);
    const Point p = touch->location(nullptr);
    // A touch continues the count only if it lands soon enough after the last lift and within four
    // times the movement allowed in one tap; otherwise counting restarts at zero.
    const bool continues = m_count > 0 && touch->timestamp() - m_lastTapEnd <= kMaximumTapInterval &&
                           distance(p, m_lastTap) <= 4 * kAllowableMovement;
    if (!continues) {
        m_count = 0;
    }
    m_start = p;
    m_failed = false;
}

void UITapGestureRecognizer::touchesMoved(const std::shared_ptr<UITouch>& touch) {
    if (distance(touch->location(nullptr), m_start) > kAllowableMovement) {
        // Moving back does not undo this; the flag holds until the next touch or reset, and the
        // lift then fails the tap.
        m_failed = true;
        m_count = 0;
    }
}

void UITapGestureRecognizer::touchesEnded(const std::shared_ptr<UITouch>& touch) {
    if (m_failed || distance(touch->location(nullptr), m_start) > kAllowableMovement) {
        m_count = 0;
        setState(UIGestureRecognizerState::failed);
        return;
    }
    ++m_count;
    m_lastTap = touch->location(nullptr);
    m_lastTapEnd = touch->timestamp();
    // With two taps required, the first lift makes the count 1 and returns with the state
    // unchanged; the second makes it 2 and goes on.
    if (m_count < numberOfTapsRequired) {
        return;
    }
    m_count = 0;
    if (shouldBegin()) {
        setState(UIGestureRecognizerState::ended);
    } else {
        setState(UIGestureRecognizerState::failed);
    }
}

void UITapGestureRecognizer::touchesCancelled(const std::shared_ptr<UITouch>&) {
    m_count = 0;
    setState(UIGestureRecognizerState::failed);
}

void UITapGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    // The tap count is left alone, because clearing it between the taps of a double tap would lose
    // the first one.
    m_failed = false;
}

// --- pan -----------------------------------------------------------------------------------------

Point UIPanGestureRecognizer::vectorIn(Point fromRoot, Point toRoot, const UIView* view) const {
    if (view == nullptr) {
        return {toRoot.x - fromRoot.x, toRoot.y - fromRoot.y};
    }
    // Converts both end points and then subtracts, so a plain offset between the two coordinate
    // systems cancels out.
    const Point a = view->convertFrom(fromRoot, nullptr);
    const Point b = view->convertFrom(toRoot, nullptr);
    return {b.x - a.x, b.y - a.y};
}

Point UIPanGestureRecognizer::translation(const UIView* view) const {
    return vectorIn(m_start, m_current, view);
}

void UIPanGestureRecognizer::setTranslation(Point translation, const UIView* view) {
    const Point current = view ? view->convertFrom(m_current, nullptr) : m_current;
    // Moves the start instead of storing a translation: with the touch at x 50, setting 20 puts
    // the start at 30, and translation() then gives 50 - 30 = 20.
    const Point start{current.x - translation.x, current.y - translation.y};
    m_start = view ? view->convert(start, nullptr) : start;
}

Point UIPanGestureRecognizer::velocity(const UIView* view) const {
    const double dt = m_currentTime - m_previousTime;
    // Both times are equal until the touch first moves, and throughout a wheel turn; velocity is
    // then zero rather than a division by zero.
    if (dt <= 0) {
        return {};
    }
    const Point d = vectorIn(m_previous, m_current, view);
    return {d.x / dt, d.y / dt};
}

bool UIPanGestureRecognizer::scrollWheel(Point point, Point delta) {
    if (!followsScrollWheel || !isEnabled() || state() != UIGestureRecognizerState::possible) {
        return false;
    }
    auto keep = weak_from_this().lock();
    // Otherwise location() and shouldBegin() would still use the touch of an earlier gesture.
    forgetTouch();
    m_start = m_previous = point;
    // A turn of 30 at y 200 puts the current point at y 170, a translation of -30.
    m_current = {point.x - delta.x, point.y - delta.y};
    m_previousTime = m_currentTime = MainLoop::shared().now();
    // Set before shouldBegin so that the delegate, like the actions later, can tell a wheel turn
    // from a drag.
    m_wheel = true;
    if (!shouldBegin()) {
        m_wheel = false;
        reset();
        return false;
    }
    setState(UIGestureRecognizerState::began);
    setState(UIGestureRecognizerState::ended);
    m_wheel = false;
    reset();
    return true;
}

void UIPanGestureRecognizer::touchesBegan(const std::shared_ptr<UITouch>& touch) {
    UIGestureRecognizer::touchesBegan(touch);
    m_start = m_current = m_previous = touch->location(nullptr);
    m_previousTime = m_currentTime = touch->timestamp();
}

void UIPanGestureRecognizer::touchesMoved(const std::shared_ptr<UITouch>& touch) {
    m_previous = m_current;
    m_previousTime = m_currentTime;
    m_current = touch->location(nullptr);
    m_currentTime = touch->timestamp();
    switch (state()) {
        case UIGestureRecognizerState::possible:
            // The start stays where the finger landed, so a drag that begins at 12 points reports
            // a translation of 12, not 2. A refusal moves to failed, where later moves no longer
            // change the state.
            if (distance(m_current, m_start) > kHysteresis) {
                setState(shouldBegin() ? UIGestureRecognizerState::began : UIGestureRecognizerState::failed);
            }
            break;
        case UIGestureRecognizerState::began:
        case UIGestureRecognizerState::changed:
            setState(UIGestureRecognizerState::changed);
            break;
        default:
            break;
    }
}

void UIPanGestureRecognizer::touchesEnded(const std::shared_ptr<UITouch>& touch) {
    if (state() != UIGestureRecognizerState::began && state() != UIGestureRecognizerState::changed) {
        return;
    }
    const Point p = touch->location(nullptr);
    // A lift at the last known position adds no sample; a second identical point would turn the
    // final velocity into zero.
    if (!(p == m_current)) {
        m_previous = m_current;
        m_previousTime = m_currentTime;
        m_current = p;
        m_currentTime = touch->timestamp();
    }
    setState(UIGestureRecognizerState::ended);
}

void UIPanGestureRecognizer::touchesCancelled(const std::shared_ptr<UITouch>& touch) {
    UIGestureRecognizer::touchesCancelled(touch);
}

void UIPanGestureRecognizer::reset() {
    // Positions and times are kept, as the next touch or wheel turn overwrites them.
    UIGestureRecognizer::reset();
}

}  // namespace pf
