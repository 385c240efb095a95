/*
 * Keeps a control's target and action registrations and turns touches into control events. Each
 * registration stands for a single event; a null target means the action looks for its receiver
 * along the responder chain when it is sent. The touch callbacks update the tracking, inside and
 * highlight state, then send the matching events through sendActions, which also drops
 * registrations whose target has died.
 */
#include "platform/ui/core/UIControl.hpp"

#include <algorithm>

#include "platform/ui/core/UITapGestureRecognizer.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {

namespace {
// Casting to void gives the address of the whole object, so the same target compares equal
// whichever base class pointer it came through.
const void* identity(const NSObject* object) {
    return object ? dynamic_cast<const void*>(object) : nullptr;
}
}  // namespace

void UIControl::addTarget(const std::shared_ptr<NSObject>& target, Selector action, UIControlEvents events) {
    const void* id = identity(target.get());
    const auto raw = rawValue(events);
    // One registration is made per set bit, so events can later be removed one at a time: a raw
    // value of 5 gives two, for the flags 1 and 4.
    for (int bit = 0; bit < 64; ++bit) {
        const std::uint64_t flag = std::uint64_t{1} << bit;
        if ((raw & flag) == 0) {
            continue;
        }
        const auto event = static_cast<UIControlEvents>(flag);
        const bool duplicate =
            std::any_of(m_registrations.begin(), m_registrations.end(), [&](const Registration& r) {
                // The address alone is not enough, since a new object may sit where a dead target
                // was. A null target has nothing to expire, so it is matched by its null identity.
                return r.targetIdentity == id && (id == nullptr || !r.target.expired()) &&
                       r.action == action && r.event == event;
            });
        if (!duplicate) {
            m_registrations.push_back(Registration{target, id, action, event});
        }
    }
}

// A null target or a null action matches any, so null for both clears the given events for every
// target, responder chain registrations included.
void UIControl::removeTarget(const std::shared_ptr<NSObject>& target, const Selector* action,
                             UIControlEvents events) {
    const void* id = identity(target.get());
    m_registrations.erase(std::remove_if(m_registrations.begin(), m_registrations.end(),
                                         [&](const Registration& r) {
                                             return (!target || r.targetIdentity == id) &&
                                                    (action == nullptr || r.action == *action) &&
                                                    intersects(r.event, events);
                                         }),
                          m_registrations.end());
}

// A null target asks for the responder chain actions. An action registered for several of the
// events is named once, and no match gives no list instead of an empty one.
std::optional<std::vector<std::string>> UIControl::actions(const std::shared_ptr<NSObject>& target,
                                                           UIControlEvents event) const {
    const void* id = identity(target.get());
    std::vector<std::string> names;
    for (const auto& r : m_registrations) {
        if (r.targetIdentity == id && (id == nullptr || !r.target.expired()) && intersects(r.event, event) &&
            std::find(names.begin(), names.end(), r.action.name()) == names.end()) {
            names.push_back(r.action.name());
        }
    }
    if (names.empty()) {
        return std::nullopt;
    }
    return names;
}

std::vector<std::shared_ptr<NSObject>> UIControl::allTargets() const {
    std::vector<std::shared_ptr<NSObject>> targets;
    for (const auto& r : m_registrations) {
        auto t = r.target.lock();
        if (t && std::find(targets.begin(), targets.end(), t) == targets.end()) {
            targets.push_back(t);
        }
    }
    return targets;
}

UIControlEvents UIControl::allControlEvents() const {
    auto all = UIControlEvents::none;
    for (const auto& r : m_registrations) {
        // Responder chain registrations hold no object, so their weak reference always looks
        // expired; the null identity tells them from dead targets.
        if (r.targetIdentity == nullptr || !r.target.expired()) {
            all |= r.event;
        }
    }
    return all;
}

void UIControl::sendActions(UIControlEvents events) {
    // Holds the control until the actions have run, as one of them may release its last other
    // owner.
    auto keep = weak_from_this().lock();
    m_registrations.erase(std::remove_if(m_registrations.begin(), m_registrations.end(),
                                         [](const Registration& r) {
                                             return r.targetIdentity != nullptr && r.target.expired();
                                         }),
                          m_registrations.end());
    // Works from a copy, because an action may add or remove targets on this control. One removed
    // meanwhile still gets this event; one added waits for the next.
    std::vector<Registration> due;
    for (const auto& r : m_registrations) {
        if (intersects(r.event, events)) {
            due.push_back(r);
        }
    }
    for (const auto& r : due) {
        if (r.targetIdentity == nullptr) {
            // Locked only when its turn comes, so a target released by an earlier action is
            // skipped.
            sendToResponderChain(r.action);
        } else if (auto target = r.target.lock()) {
            r.action.perform(*target, *this);
        }
    }
}

// Starts at the window's first responder, or at the control itself when there is none, and stops
// at the first responder that can perform the action. If none can, nothing is sent.
void UIControl::sendToResponderChain(const Selector& action) {
    std::shared_ptr<UIResponder> responder;
    if (auto win = window()) {
        responder = win->firstResponder();
    }
    if (!responder) {
        responder = shared_from_this();
    }
    for (; responder; responder = responder->nextResponder()) {
        if (action.canPerform(*responder)) {
            action.perform(*responder, *this);
            return;
        }
    }
}

void UIControl::setEnabled(bool enabled) {
    m_enabled = enabled;
}

UIControlState UIControl::state() const {
    auto s = UIControlState::normal;
    if (m_highlighted) {
        s |= UIControlState::highlighted;
    }
    if (!m_enabled) {
        s |= UIControlState::disabled;
    }
    if (m_selected) {
        s |= UIControlState::selected;
    }
    return s;
}

void UIControl::touchesBegan(const TouchSet& touches) {
    if (!m_enabled || touches.empty()) {
        return;
    }
    // When beginTracking declines, touchDown is still sent and the control still highlights, but
    // later moves and the lift send nothing.
    m_tracking = beginTracking(*touches.front());
    m_touchInside = true;
    setHighlighted(true);
    sendActions(UIControlEvents::touchDown);
}

void UIControl::touchesMoved(const TouchSet& touches) {
    if (!m_tracking || touches.empty()) {
        return;
    }
    const bool inside = pointInside(touches.front()->location(this));
    const bool crossed = inside != m_touchInside;
    m_touchInside = inside;
    setHighlighted(inside);
    // The crossing is told before the drag: a finger sliding out sends touchDragExit and then
    // touchDragOutside, and further moves outside send touchDragOutside alone.
    if (crossed) {
        sendActions(inside ? UIControlEvents::touchDragEnter : UIControlEvents::touchDragExit);
    }
    sendActions(inside ? UIControlEvents::touchDragInside : UIControlEvents::touchDragOutside);
    // Asked last, so the move that stops the tracking has already sent its events.
    m_tracking = continueTracking(*touches.front());
}

void UIControl::touchesEnded(const TouchSet& touches) {
    // Tracking was declined or stopped earlier, so only the highlight left from then is cleared.
    if (!m_tracking || touches.empty()) {
        m_tracking = false;
        if (m_highlighted) {
            setHighlighted(false);
        }
        return;
    }
    const bool inside = pointInside(touches.front()->location(this));
    m_tracking = false;
    m_touchInside = inside;
    setHighlighted(false);
    endTracking(touches.front().get());
    sendActions(inside ? UIControlEvents::touchUpInside : UIControlEvents::touchUpOutside);
}

void UIControl::touchesCancelled(const TouchSet&) {
    // Remembered before the flag is cleared, so touchCancel goes out only for a touch that was
    // still tracked.
    const bool wasTracking = m_tracking;
    m_tracking = false;
    if (wasTracking || m_highlighted) {
        setHighlighted(false);
    }
    if (wasTracking) {
        cancelTracking();
        sendActions(UIControlEvents::touchCancel);
    }
}

// Refuses a tap recogniser that belongs to another view, such as an ancestor, so that a tap on the
// control stays the control's own. Its own tap recognisers and all other kinds may begin.
bool UIControl::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (dynamic_cast<UITapGestureRecognizer*>(&recognizer) != nullptr && recognizer.view().get() != this) {
        return false;
    }
    return true;
}

}  // namespace pf
