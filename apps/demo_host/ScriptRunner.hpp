// Plays a script's steps against the demo host, one frame at a time, on whatever clock drives
// the host: tick() runs after each frame's work and layout and does at most one action (tap,
// type, key, scroll, shot, one move of a drag); waits are measured on the main loop's clock.
// A drag presses at its target in one frame, moves the finger a little further in each frame
// after, on a straight line at an even pace, and lifts it where the movement ends once its
// time is over. The wheel scrolls where the pointer rests: at the last tap, drag or move, at
// first the window's centre.
//
// "idle" holds once the window's view tree has not changed for kIdleTime and no request to
// the bot server is under way; "input" once, idle, the conversation screen on top shows an
// input on screen (in its input slot or its drawer) while its bot waits for an answer or no
// longer runs (an input of the Test menu); "end-of-bot" once, idle, that conversation's bot
// no longer runs. Taps and drags find a view front to back among views that are shown and
// that a touch at their centre reaches; a window point must lie inside the window.
//
// Main thread; the runner keeps a reference to the host, which outlives it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/demo_host/DemoScript.hpp"
#include "platform/geom/Geometry.hpp"
#include "platform/runtime/Result.hpp"

namespace pf {
class UIView;
}

namespace demo_host {

class DemoHost;

class ScriptRunner {
public:
    enum class State { running, done, failed };
    // Writes the picture and dump of a shot by that name.
    using Shooter = std::function<pf::Result<void>(const std::string& name)>;

    static constexpr double kIdleTime = 0.5;

    ScriptRunner(DemoHost& host, std::vector<Step> steps, Shooter shooter);

    State tick();
    State state() const { return m_state; }
    // "line N: …" once failed.
    const std::string& failure() const { return m_failure; }

    // The window point at the centre of the first view, front to back, that is shown, shows
    // `text` (or, with `identifier`, has that accessibility identifier) and, with `reachable`,
    // takes a touch at its centre.
    static std::optional<pf::Point> locate(const DemoHost& host, const std::string& text, bool identifier,
                                           bool reachable);
    // The part of that view inside the window (and, with `reachable`, where it takes touches),
    // in window points.
    static std::optional<pf::Rect> locateRect(const DemoHost& host, const std::string& text, bool identifier,
                                              bool reachable);

private:
    bool holds(const Step& step) const;
    // The conversation screen on top shows an input.
    bool inputShown() const;
    // Where a tap, drag or move acts; none, with the reason in `why`, when there is no such
    // place.
    std::optional<pf::Point> targetPoint(const Step& step, std::string& why) const;
    // Plays the drag under way (started at the current step) for this frame; true once it has
    // ended.
    bool dragStep(const Step& step);
    bool idle() const;
    State fail(const Step& step, const std::string& why);
    void perform(const Step& step);

    DemoHost& m_host;
    std::vector<Step> m_steps;
    Shooter m_shooter;
    // Where the mouse pointer rests: the last tap, at first the window's centre. The wheel
    // scrolls there.
    pf::Point m_pointer;
    std::size_t m_index = 0;
    std::optional<double> m_stepStart;
    // The drag under way: where it started and when.
    struct Drag {
        pf::Point start;
        double startTime = 0;
    };
    std::optional<Drag> m_drag;
    std::string m_lastDump;
    double m_lastChange = 0;
    State m_state = State::running;
    std::string m_failure;
};

}  // namespace demo_host
