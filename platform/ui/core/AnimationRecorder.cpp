/*
 * Keeps two lists linked by id: records of what each animation changed, and pending entries for
 * the completions still owed. run() adds the record, executes the block with the id on the open
 * stack so that noteChange() can file changes under it, then adds the pending entry. The timer and
 * the cut calls both end in finish(), which takes the entry out before calling its completion, so
 * a completion runs at most once. A record can be forgotten while its completion is still pending,
 * so a lookup by id may find nothing.
 */
#include "platform/ui/core/AnimationRecorder.hpp"

#include <algorithm>
#include <cmath>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {
// Records beyond this many are forgotten, oldest first, so a long-running host does not grow.
constexpr std::size_t kMaxRecords = 4096;
}  // namespace

bool AnimationRecord::touches(const void* object, const std::string& property) const {
    return std::any_of(changes.begin(), changes.end(), [&](const AnimationChange& c) {
        return c.object == object && c.property == property;
    });
}

std::optional<AnimationChange> AnimationRecord::change(const void* object,
                                                       const std::string& property) const {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->object == object && it->property == property) {
            return *it;
        }
    }
    return std::nullopt;
}

AnimationRecorder& AnimationRecorder::shared() {
    return *ServiceContext::current().get<AnimationRecorder>();
}

AnimationRecorder::~AnimationRecorder() {
    // Completions still pending are dropped without being called.
    for (auto& p : m_pending) {
        p.work.cancel();
    }
}

std::size_t AnimationRecorder::run(AnimationRecord request, const std::function<void()>& block,
                                   std::function<void(bool)> completion) {
    if (!std::isfinite(request.duration) || !std::isfinite(request.delay)) {
        fatal("animation duration and delay must be finite");
    }
    const std::size_t id = m_nextId++;
    request.id = id;
    request.state = AnimationRecord::State::running;
    request.startTime = MainLoop::shared().now();
    request.changes.clear();
    m_records.push_back(std::move(request));
    if (m_records.size() > kMaxRecords) {
        m_records.erase(m_records.begin());
    }
    // Read before the block runs: a nested animation would append its own record, and back() would
    // then be the wrong one.
    const double total = m_records.back().delay + m_records.back().duration;

    m_open.push_back(id);
    ++s_runningBlocks;
    // Closes the block on every way out, including an exception. Nested runs have popped their own
    // ids by then, so the last entry is this one.
    struct Close {
        std::vector<std::size_t>& open;
        ~Close() {
            open.pop_back();
            --s_runningBlocks;
        }
    } close{m_open};
    if (block) {
        block();
    }

    Pending pending{id, std::move(completion), {}};
    // The weak pointer lets the timer outlive the recorder without keeping it alive.
    pending.work = postAfter(total, [weak = weak_from_this(), id] {
        if (auto recorder = weak.lock()) {
            recorder->finish(id, true);
        }
    });
    m_pending.push_back(std::move(pending));
    return id;
}

void AnimationRecorder::runWithoutAnimation(const std::function<void()>& block) {
    // A count rather than a flag, so leaving an inner call does not resume recording while an
    // outer one still runs.
    ++m_suspended;
    struct Resume {
        int& count;
        ~Resume() { --count; }
    } resume{m_suspended};
    if (block) {
        block();
    }
}

void AnimationRecorder::noteChange(const void* object, const char* property, const AnimatableValue& from,
                                   const AnimatableValue& to) {
    if (!anyBlockRunning() || !isInsideAnimationBlock()) {
        return;
    }
    if (AnimationRecord* r = find(m_open.back())) {
        r->changes.push_back(AnimationChange{object, property, from, to});
    }
}

// The pointer holds only until m_records next grows, shrinks or is cleared.
AnimationRecord* AnimationRecorder::find(std::size_t id) {
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        if (it->id == id) {
            return &*it;
        }
    }
    return nullptr;
}

const AnimationRecord* AnimationRecorder::record(std::size_t id) const {
    return const_cast<AnimationRecorder*>(this)->find(id);
}

const AnimationRecord* AnimationRecorder::lastTouching(const void* object,
                                                       const std::string& property) const {
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        if (it->touches(object, property)) {
            return &*it;
        }
    }
    return nullptr;
}

void AnimationRecorder::finish(std::size_t id, bool finished) {
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [id](const Pending& p) { return p.id == id; });
    // An id that has already finished or been cut stops here.
    if (it == m_pending.end()) {
        return;
    }
    // Taken out of the list first, because the completion may start or cut other animations and so
    // change m_pending.
    Pending pending = std::move(*it);
    m_pending.erase(it);
    pending.work.cancel();
    if (AnimationRecord* r = find(id)) {
        r->state = finished ? AnimationRecord::State::finished : AnimationRecord::State::cutShort;
    }
    if (pending.completion) {
        pending.completion(finished);
    }
}

void AnimationRecorder::cutShort(std::size_t id) {
    finish(id, false);
}

void AnimationRecorder::cutAllShort() {
    // Takes the front afresh each time, so animations started by a completion are cut as well.
    while (!m_pending.empty()) {
        finish(m_pending.front().id, false);
    }
}

}  // namespace pf
