// Records every view animation requested and finishes it on the main loop.
//
// UIView::animate runs its block at once, so model values are final immediately; the
// recorder stores the request ({kind, duration, delay, damping, velocity, raw options}) with
// the property changes made inside the block, and schedules the completion with
// finished = true at delay + duration. A test may cut an animation short: its completion then
// runs at once with false and the scheduled one is dropped. Nested blocks are recorded
// separately; a change belongs to the innermost running block. Each record keeps the main
// loop's time it started at, so that a renderer can draw its properties on the way.
//
// One recorder per service context (reset between tests). Main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/core/AnimatableValue.hpp"

namespace pf {

// `object` is the most-derived address of the changed object.
struct AnimationChange {
    const void* object = nullptr;
    std::string property;
    AnimatableValue from;
    AnimatableValue to;
};

struct AnimationRecord {
    enum class Kind { plain, spring };
    enum class State { running, finished, cutShort };

    std::size_t id = 0;
    Kind kind = Kind::plain;
    double duration = 0;
    double delay = 0;
    double damping = 0;
    double velocity = 0;
    std::uint64_t options = 0;
    // The main loop's time when the block ran; the animation moves from startTime + delay.
    double startTime = 0;
    std::vector<AnimationChange> changes;
    State state = State::running;

    bool touches(const void* object, const std::string& property) const;
    // The change of that property, when the block made one (the last, when several).
    std::optional<AnimationChange> change(const void* object, const std::string& property) const;
};

class AnimationRecorder : public std::enable_shared_from_this<AnimationRecorder> {
public:
    static AnimationRecorder& shared();
    ~AnimationRecorder();

    // Runs `block` as an animation and records it; `completion` may be empty.
    std::size_t run(AnimationRecord request, const std::function<void()>& block,
                    std::function<void(bool)> completion);
    // Runs `block` with recording suspended.
    void runWithoutAnimation(const std::function<void()>& block);

    // Called by animatable setters; recorded only inside a running block.
    void noteChange(const void* object, const char* property, const AnimatableValue& from,
                    const AnimatableValue& to);
    bool isInsideAnimationBlock() const { return !m_open.empty() && m_suspended == 0; }
    // A quick test for setters: false when no animation block runs anywhere (so the recorder
    // need not be looked up).
    static bool anyBlockRunning() { return s_runningBlocks > 0; }

    const std::vector<AnimationRecord>& records() const { return m_records; }
    const AnimationRecord* last() const { return m_records.empty() ? nullptr : &m_records.back(); }
    // The last animation whose block changed `property` of `object`.
    const AnimationRecord* lastTouching(const void* object, const std::string& property) const;
    // The same for an object held by a shared pointer (identified by its most-derived address).
    template <class T>
    const AnimationRecord* lastTouching(const std::shared_ptr<T>& object, const std::string& property) const {
        return lastTouching(dynamic_cast<const void*>(object.get()), property);
    }
    const AnimationRecord* record(std::size_t id) const;

    // Runs the completion of that running animation now with false.
    void cutShort(std::size_t id);
    // Cuts every running animation short, oldest first.
    void cutAllShort();
    // Forgets the records (running completions still run).
    void clear() { m_records.clear(); }

private:
    AnimationRecord* find(std::size_t id);
    void finish(std::size_t id, bool finished);

    struct Pending {
        std::size_t id;
        std::function<void(bool)> completion;
        Cancellable work;
    };
    std::vector<AnimationRecord> m_records;
    std::vector<std::size_t> m_open;  // blocks running now, innermost last
    std::vector<Pending> m_pending;
    std::size_t m_nextId = 1;
    int m_suspended = 0;
    static inline int s_runningBlocks = 0;  // main thread only
};

}  // namespace pf
