/*
 * Advances a script by at most one action per tick. Each tick first compares the host's tree dump
 * with the last one to date the latest change, then works from the step at m_index. A wait that is
 * met lets the loop go on to the next step at once, while a step that acts returns, so the host
 * gets a frame between actions. Targets are found by search, which walks the window's tree and
 * checks a match by its visible rectangle and a hit test. m_stepStart and m_drag carry a step's
 * progress from tick to tick and are cleared when it completes.
 */
#include "apps/demo_host/ScriptRunner.hpp"

#include <algorithm>
#include <sstream>

#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "apps/demo_host/DemoHost.hpp"
#include "platform/runtime/MainLoop.hpp"

namespace demo_host {

namespace {

// Judges the view by its own flags alone; hidden ancestors are caught by the walks in search and
// visibleRect.
bool shown(const pf::UIView& view) {
    return !view.isHidden() && view.alpha() > 0.01;
}

// A view counts as within itself, and a null view is within nothing.
bool isWithin(const pf::UIView* view, const pf::UIView* ancestor) {
    for (; view; view = view->superview().get()) {
        if (view == ancestor) {
            return true;
        }
    }
    return false;
}

// Rectangles that only touch give the zero rectangle: x ranges 0 to 10 and 10 to 20 make x0 and x1
// both 10.
pf::Rect clip(const pf::Rect& a, const pf::Rect& b) {
    const pf::CGFloat x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const pf::CGFloat x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) {
        return pf::Rect::zero();
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The part of `view` that `root` shows, in root coordinates (empty when none). With
// `touchable`, only the part inside every ancestor's bounds, where hit-testing finds it.
pf::Rect visibleRect(const pf::UIView& view, const pf::UIView& root, bool touchable) {
    // The root's bounds are applied here, which is why the loop below stops before the root.
    pf::Rect rect = clip(view.convert(view.bounds(), &root), root.bounds());
    for (auto ancestor = view.superview(); ancestor && ancestor.get() != &root;
         ancestor = ancestor->superview()) {
        if (!shown(*ancestor)) {
            return pf::Rect::zero();
        }
        // Example: a child 200 wide in a parent 100 wide that does not clip keeps its 200 for a
        // text wait, but is cut to 100 for a tap, which moves the centre from 100 to 50.
        if (touchable || ancestor->clipsToBounds()) {
            rect = clip(rect, ancestor->convert(ancestor->bounds(), &root));
        }
    }
    return rect;
}

// Whether a touch that lands on `hit` reaches `view`: the hit view is the view, inside it or
// around it, or a close neighbour that stands over it (a clear button over a bar's label: the
// two share the view's parent or grandparent). A view covered by another part of the screen
// or by another screen is not reached.
bool reaches(const pf::UIView& view, const std::shared_ptr<pf::UIView>& hit) {
    if (!hit) {
        return false;
    }
    if (isWithin(hit.get(), &view) || isWithin(&view, hit.get())) {
        return true;
    }
    auto parent = view.superview();
    for (int level = 0; parent && level < 2; ++level, parent = parent->superview()) {
        if (isWithin(hit.get(), parent.get())) {
            return true;
        }
    }
    return false;
}

// Goes depth first, with the last subview first because later subviews lie over earlier ones, and
// tries the children before the view itself, so the innermost match in front wins. A match that is
// out of sight or not reached gives null, and the search goes on behind it, so a covered duplicate
// does not hide a usable one.
std::shared_ptr<pf::UIView> search(const std::shared_ptr<pf::UIView>& view, pf::UIView& root,
                                   const std::function<bool(const pf::UIView&)>& matches, bool reachable) {
    // A hidden view ends the search of its whole subtree.
    if (!shown(*view)) {
        return nullptr;
    }
    const auto& children = view->subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (auto found = search(*it, root, matches, reachable)) {
            return found;
        }
    }
    if (!matches(*view)) {
        return nullptr;
    }
    const pf::Rect rect = visibleRect(*view, root, reachable);
    if (rect.isEmpty()) {
        return nullptr;
    }
    // The rectangle is already in root coordinates, so its centre goes to the root's hit test
    // unconverted.
    if (reachable && !reaches(*view, root.hitTest({rect.midX(), rect.midY()}))) {
        return nullptr;
    }
    return view;
}

}  // namespace

ScriptRunner::ScriptRunner(DemoHost& host, std::vector<Step> steps, Shooter shooter)
    : m_host(host),
      m_steps(std::move(steps)),
      m_shooter(std::move(shooter)),
      m_pointer{DemoHost::kWidth / 2, DemoHost::kHeight / 2} {}

// The centre is that of the visible part, not of the whole view: a view from y 700 to 900 in a
// window 800 high gives y 750.
std::optional<pf::Point> ScriptRunner::locate(const DemoHost& host, const std::string& text, bool identifier,
                                              bool reachable) {
    if (auto rect = locateRect(host, text, identifier, reachable)) {
        return pf::Point{rect->midX(), rect->midY()};
    }
    return std::nullopt;
}

std::optional<pf::Rect> ScriptRunner::locateRect(const DemoHost& host, const std::string& text,
                                                 bool identifier, bool reachable) {
    auto matches = [&](const pf::UIView& view) {
        if (identifier) {
            return view.accessibilityIdentifier == text;
        }
        auto shownText = view.dumpText();
        // The whole text must be equal, so "Send" does not find "Send now", and a view without
        // text matches nothing.
        return shownText && *shownText == text;
    };
    const auto& root = host.window();
    if (!root) {
        return std::nullopt;
    }
    if (auto found = search(root, *root, matches, reachable)) {
        return visibleRect(*found, *root, reachable);
    }
    return std::nullopt;
}

bool ScriptRunner::idle() const {
    return pf::MainLoop::shared().now() - m_lastChange >= kIdleTime && m_host.networkIdle();
}

bool ScriptRunner::inputShown() const {
    auto screen = m_host.conversationScreen();
    const auto& window = m_host.window();
    if (!screen || !window) {
        return false;
    }
    std::shared_ptr<pf::UIView> input;
    // The input slot goes first: while it is in use, the drawer is not looked at.
    if (screen->currentKeyboardInput) {
        input = screen->keyboardInputView;
    } else if (screen->currentPulleyDetailController &&
               screen->currentPulleyDetailController->isViewLoaded()) {
        input = screen->currentPulleyDetailController->view();
    }
    // The window is checked before the rectangle, since visibleRect expects a view whose chain of
    // ancestors leads to the root.
    return input && shown(*input) && input->window() == window &&
           !visibleRect(*input, *window, false).isEmpty();
}

bool ScriptRunner::holds(const Step& step) const {
    switch (step.condition) {
        case Step::Condition::idle:
            return idle();
        case Step::Condition::text:
            return locate(m_host, step.text, false, false).has_value();
        case Step::Condition::input:
        case Step::Condition::endOfBot: {
            if (!idle()) {
                return false;
            }
            auto screen = m_host.conversationScreen();
            auto conversation = screen ? screen->conversation : nullptr;
            // Without messages neither condition holds; otherwise a conversation that has not
            // begun could pass for one whose bot has ended.
            if (!conversation || conversation->messages().isEmpty()) {
                return false;
            }
            if (step.condition == Step::Condition::endOfBot) {
                return !conversation->botRunning();
            }
            // While the bot still runs, only the input of its question waiting for an answer
            // counts, not one left from the question before.
            auto last = conversation->messages().last();
            const bool questionWaits = last && last->nodeId() && last->status() == "sent" &&
                                       last->doesContainAChatInput() && !last->isTreatedByServer();
            return (questionWaits || !conversation->botRunning()) && inputShown();
        }
    }
    return false;
}

// The kind alone settles the target of a tap, while a drag or move names it in step.target.
// Whatever is neither a point nor an identifier is looked up by its text.
std::optional<pf::Point> ScriptRunner::targetPoint(const Step& step, std::string& why) const {
    const bool point = step.kind == Step::Kind::tapPoint ||
                       ((step.kind == Step::Kind::drag || step.kind == Step::Kind::move) &&
                        step.target == Step::Target::point);
    if (point) {
        const pf::Point at{step.x, step.y};
        const auto& window = m_host.window();
        if (!window || !window->bounds().contains(at)) {
            why = "the point lies outside the window";
            return std::nullopt;
        }
        return at;
    }
    const bool identifier = step.kind == Step::Kind::tapIdentifier ||
                            ((step.kind == Step::Kind::drag || step.kind == Step::Kind::move) &&
                             step.target == Step::Target::identifier);
    auto found = locate(m_host, step.text, identifier, true);
    if (!found) {
        why = "no view that a touch reaches shows it";
    }
    return found;
}

// Needs m_drag to be set, which tick does in the frame of the press.
bool ScriptRunner::dragStep(const Step& step) {
    const double now = pf::MainLoop::shared().now();
    // The finger keeps its pace to the end: the clock's steps, whole nanoseconds, may leave the
    // last one a hair short, and a last step of no length would stop the finger there.
    constexpr double kClockSlack = 1e-4;
    const double elapsed = now - m_drag->startTime;
    // A drag of 1 s over 100 points stands at 25 after 0.25 s, and 0.99995 s already counts as the
    // end. A drag of zero seconds takes the first branch, so nothing is divided by zero.
    const double progress = elapsed + kClockSlack >= step.seconds ? 1.0 : elapsed / step.seconds;
    // Reckoned from the start rather than from the last position, so rounding does not add up over
    // the frames.
    const pf::Point at{m_drag->start.x + step.dx * progress, m_drag->start.y + step.dy * progress};
    m_host.touch(pf::UITouch::Phase::moved, at);
    m_pointer = at;
    if (progress < 1) {
        return false;
    }
    m_host.touch(pf::UITouch::Phase::ended, at);
    m_drag.reset();
    return true;
}

// m_index stays on the failed step, and later ticks return the failed state without acting.
ScriptRunner::State ScriptRunner::fail(const Step& step, const std::string& why) {
    m_state = State::failed;
    m_failure = "line " + std::to_string(step.line) + ": " + describe(step) + ": " + why;
    return m_state;
}

// Handles the kinds that need no target and finish within one frame; tick deals with the others
// itself.
void ScriptRunner::perform(const Step& step) {
    switch (step.kind) {
        case Step::Kind::type:
            m_host.text(step.text);
            break;
        case Step::Kind::key:
            m_host.key(step.key);
            break;
        case Step::Kind::scroll:
            m_host.wheel(m_pointer, {step.dx, step.dy});
            break;
        default:
            break;
    }
}

ScriptRunner::State ScriptRunner::tick() {
    if (m_state != State::running) {
        return m_state;
    }
    const double now = pf::MainLoop::shared().now();
    // Taken before any step runs, so that the conditions below judge the tree as it stands in this
    // frame.
    std::string dump = m_host.treeDump();
    if (dump != m_lastDump) {
        m_lastDump = std::move(dump);
        m_lastChange = now;
    }
    while (m_index < m_steps.size()) {
        const Step& step = m_steps[m_index];
        // The time starts when the step is first reached, which may be in the very tick that ended
        // the wait before it.
        if (!m_stepStart) {
            m_stepStart = now;
        }
        const double waited = now - *m_stepStart;
        switch (step.kind) {
            case Step::Kind::wait:
                // For both waits dx holds seconds. The small allowance absorbs rounding in the
                // clock's difference: 0.2999999999 s passes for a wait of 0.3 s.
                if (waited + 1e-9 < step.dx) {
                    return m_state;
                }
                break;
            case Step::Kind::waitUntil:
                // The condition is tried before the time limit, so one that comes true in a late
                // frame still counts.
                if (!holds(step)) {
                    if (waited > step.dx) {
                        std::ostringstream why;
                        why << "did not happen within " << step.dx << " s";
                        return fail(step, why.str());
                    }
                    return m_state;
                }
                break;
            case Step::Kind::tapText:
            case Step::Kind::tapIdentifier:
            case Step::Kind::tapPoint:
            case Step::Kind::move: {
                std::string why;
                auto point = targetPoint(step, why);
                if (!point) {
                    // A missing target fails at once, without retrying in later frames; a script
                    // must wait for a view that is still to come.
                    return fail(step, why);
                }
                m_pointer = *point;
                if (step.kind != Step::Kind::move) {
                    m_host.touch(pf::UITouch::Phase::began, *point);
                    m_host.touch(pf::UITouch::Phase::ended, *point);
                }
                ++m_index;
                m_stepStart.reset();
                return m_state;
            }
            case Step::Kind::drag: {
                if (!m_drag) {
                    std::string why;
                    auto point = targetPoint(step, why);
                    if (!point) {
                        return fail(step, why);
                    }
                    // The press takes this tick alone; the movement is timed from now and first
                    // shows in the next tick.
                    m_drag = Drag{*point, now};
                    m_pointer = *point;
                    m_host.touch(pf::UITouch::Phase::began, *point);
                    return m_state;
                }
                if (dragStep(step)) {
                    ++m_index;
                    m_stepStart.reset();
                }
                return m_state;
            }
            case Step::Kind::shot: {
                auto written = m_shooter(step.text);
                if (!written.ok()) {
                    return fail(step, written.error().localizedDescription);
                }
                ++m_index;
                m_stepStart.reset();
                return m_state;
            }
            default:
                perform(step);
                ++m_index;
                m_stepStart.reset();
                return m_state;
        }
        // Only the two waits get here; the other kinds have returned above.
        ++m_index;
        m_stepStart.reset();
    }
    // When the last step is an action, this is reached one tick later, so that action still gets
    // its frame. An empty script is done at the first tick.
    m_state = State::done;
    return m_state;
}

}  // namespace demo_host
