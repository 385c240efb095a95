// What a controller receives when its view is about to change size: animations to run along
// with the change and work to do when it ends. The owner of the change calls run(), which
// runs every animation in one recorded animation block of `transitionDuration` and the
// completions when that block ends, on the main loop. Main thread.
#pragma once

#include <functional>
#include <vector>

namespace pf {

class UIViewControllerTransitionCoordinator {
public:
    explicit UIViewControllerTransitionCoordinator(double transitionDuration = 0.3)
        : m_duration(transitionDuration) {}

    double transitionDuration() const { return m_duration; }
    // Either closure may be empty.
    void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion);
    void run();

private:
    double m_duration;
    std::vector<std::function<void()>> m_animations;
    std::vector<std::function<void()>> m_completions;
};

}  // namespace pf
