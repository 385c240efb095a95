// When the demo window draws a frame: the view tree changed since the last one, an event came
// in, something animates (a recorded view animation runs, a vector animation plays), or an
// animation has just ended, whose end state the last frame (drawn part-way) does not show yet.
// With `animationStep`, frames that only an animation asks for come at most that often
// (seconds of the main loop's clock).
//
// The window asks due() when it could draw; main thread.
#pragma once

#include <string>

namespace demo_host {

class DemoHost;

class FrameRule {
public:
    explicit FrameRule(double animationStep = 0) : m_animationStep(animationStep) {}

    // Whether to draw a frame now; a true answer counts as drawn.
    bool due(const DemoHost& host, bool eventCame);
    // Something animated when due() last looked.
    bool animating() const { return m_animating; }

private:
    bool decide(const DemoHost& host, bool eventCame);

    double m_animationStep;
    double m_lastFrame = 0;
    std::string m_shown;
    bool m_animating = false;
    bool m_first = true;
};

}  // namespace demo_host
