#include "apps/demo_host/FrameRule.hpp"

#include <algorithm>

#include "apps/demo_host/DemoHost.hpp"
#include "platform/components/VectorAnimationView.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"

namespace demo_host {

namespace {

// A shown vector animation (the typing dots) that plays.
bool playsVectorAnimation(const pf::UIView& view) {
    if (view.isHidden() || view.alpha() <= 0.01) {
        return false;
    }
    if (auto animation = dynamic_cast<const pf::VectorAnimationView*>(&view);
        animation && animation->isAnimationPlaying()) {
        return true;
    }
    for (const auto& child : view.subviews()) {
        if (playsVectorAnimation(*child)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool FrameRule::due(const DemoHost& host, bool eventCame) {
    const bool due = decide(host, eventCame);
    if (due) {
        m_lastFrame = pf::MainLoop::shared().now();
    }
    return due;
}

bool FrameRule::decide(const DemoHost& host, bool eventCame) {
    const bool wasAnimating = m_animating;
    const auto& records = pf::AnimationRecorder::shared().records();
    m_animating = std::any_of(records.begin(), records.end(), [](const pf::AnimationRecord& record) {
        return record.state == pf::AnimationRecord::State::running && !record.changes.empty();
    });
    m_animating = m_animating || (host.window() && playsVectorAnimation(*host.window()));
    std::string dump = host.treeDump();
    const bool changed = dump != m_shown;
    m_shown = std::move(dump);
    const bool first = m_first;
    m_first = false;
    // An animation that ended since the last frame leaves that frame part-way: its end state
    // is drawn at once, without waiting for an event.
    if (changed || eventCame || first || (wasAnimating && !m_animating)) {
        return true;
    }
    return m_animating && pf::MainLoop::shared().now() - m_lastFrame >= m_animationStep;
}

}  // namespace demo_host
