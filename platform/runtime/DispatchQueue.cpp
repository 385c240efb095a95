/*
 * Runs closures off the main loop through an executor picked when a queue is made: a worker thread
 * per queue, or a ManualQueue that waits to be drained. The mode, the weak list of manual queues
 * and the shared global queue live in one DispatchSlot per service context, under its mutex.
 * makeExecutor() locks that mutex, so a queue must not be built while holding it. Changing the
 * mode leaves existing queues as they are.
 */
#include "platform/runtime/DispatchQueue.hpp"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/OffLoopWork.hpp"
#include "platform/runtime/ScratchStack.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

// One worker thread running queued closures in order. Each closure counts as off-loop work of
// the main loop from its queueing until it has run (and been released): what it posts back
// arrives before a virtual clock moves time on.
class ThreadQueue : public QueueExecutor {
public:
    explicit ThreadQueue(const std::string& label) : m_state(std::make_shared<State>()) {
        auto state = m_state;
        // The lambda owns a reference to the state, so run() can go on using it after a detach,
        // when the ThreadQueue itself is gone.
        m_thread = std::thread([state] { run(*state); });
        // Thread names are limited to 15 characters.
        pthread_setname_np(m_thread.native_handle(), label.substr(0, 15).c_str());
    }

    ~ThreadQueue() override {
        {
            std::lock_guard lock(m_state->mutex);
            // Set under the mutex: otherwise the worker could test the flag, miss both the change
            // and its notification, and sleep on while join() waits.
            m_state->stopping = true;
        }
        m_state->wake.notify_all();
        if (m_thread.get_id() == std::this_thread::get_id()) {
            // The last reference went away inside one of our own closures: the thread ends
            // by itself once the queue is empty (it holds the state).
            m_thread.detach();
        } else {
            m_thread.join();
        }
    }

    void enqueue(Closure fn) override {
        {
            std::lock_guard lock(m_state->mutex);
            // The work token starts before enqueue() returns, so a queued closure is counted from
            // the moment it is in the queue.
            m_state->queue.push_back({std::move(fn), OffLoopWork::begin()});
        }
        m_state->wake.notify_one();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::pair<Closure, OffLoopWork>> queue;
        bool stopping = false;
    };

    static void run(State& state) {
        for (;;) {
            Closure fn;
            OffLoopWork work;
            {
                std::unique_lock lock(state.mutex);
                // `stopping` only ends the wait; the return below also needs an empty queue, so
                // closures queued before the destruction still run.
                state.wake.wait(lock, [&] { return state.stopping || !state.queue.empty(); });
                if (state.queue.empty()) {
                    return;
                }
                fn = std::move(state.queue.front().first);
                work = std::move(state.queue.front().second);
                state.queue.pop_front();
            }
            fn();
            // Releasing the captures may run destructors that enqueue here or drop the last
            // reference to this queue, so it happens without the mutex and before the work is
            // ended.
            fn = nullptr;
            work.end();
        }
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

struct DispatchSlot {
    std::mutex mutex;
    DispatchQueue::Mode mode = DispatchQueue::Mode::Threads;
    std::vector<std::weak_ptr<ManualQueue>> manual;
    std::shared_ptr<DispatchQueue> global;
};

std::shared_ptr<DispatchSlot> dispatchSlot() {
    return ServiceContext::current().get<DispatchSlot>();
}

std::shared_ptr<QueueExecutor> makeExecutor(const std::string& label) {
    auto slot = dispatchSlot();
    std::lock_guard lock(slot->mutex);
    if (slot->mode == DispatchQueue::Mode::Manual) {
        auto queue = std::make_shared<ManualQueue>(label);
        slot->manual.push_back(queue);
        return queue;
    }
    return std::make_shared<ThreadQueue>(label);
}

}  // namespace

QueueExecutor::~QueueExecutor() = default;

void ManualQueue::enqueue(Closure fn) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(fn));
}

// Closures run unlocked, so one may enqueue more here, and those run in the same call. With
// maxSteps 3, a fourth closure reaches fatal() instead of running.
std::size_t ManualQueue::drain(std::size_t maxSteps) {
    std::size_t ran = 0;
    for (;;) {
        Closure fn;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                return ran;
            }
            fn = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (++ran > maxSteps) {
            fatal("ManualQueue \"" + m_label + "\" did not become empty");
        }
        fn();
    }
}

std::size_t ManualQueue::pending() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

DispatchQueue::DispatchQueue(std::string label)
    : m_label(std::move(label)), m_executor(makeExecutor(m_label)) {}

DispatchQueue::DispatchQueue(std::string label, std::shared_ptr<QueueExecutor> executor)
    : m_label(std::move(label)), m_executor(std::move(executor)) {
    precondition(m_executor != nullptr, "DispatchQueue needs an executor");
}

void DispatchQueue::async(Closure fn) const {
    m_executor->enqueue(std::move(fn));
}

DispatchQueue DispatchQueue::global() {
    auto slot = dispatchSlot();
    {
        std::lock_guard lock(slot->mutex);
        if (slot->global) {
            return *slot->global;
        }
    }
    // Made unlocked because the constructor locks the same mutex. Two threads may both get here:
    // the first to store wins, and the other's queue is destroyed after `lock` is released, since
    // it is declared before it.
    auto made = std::make_shared<DispatchQueue>("global");
    std::lock_guard lock(slot->mutex);
    if (!slot->global) {
        slot->global = made;
    }
    return *slot->global;
}

void DispatchQueue::setMode(Mode mode) {
    auto slot = dispatchSlot();
    std::lock_guard lock(slot->mutex);
    slot->mode = mode;
}

DispatchQueue::Mode DispatchQueue::mode() {
    auto slot = dispatchSlot();
    std::lock_guard lock(slot->mutex);
    return slot->mode;
}

namespace {

// Hands each live manual queue to `take`, forgetting those that are gone.
template <class Take>
void dispatchForEachManualQueue(Take&& take) {
    // `take` runs under the slot's mutex, so it may only collect queues: making one or running a
    // closure from it could lock the mutex again.
    auto slot = dispatchSlot();
    std::lock_guard lock(slot->mutex);
    std::erase_if(slot->manual, [](const std::weak_ptr<ManualQueue>& q) { return q.expired(); });
    for (const auto& weak : slot->manual) {
        if (auto queue = weak.lock()) {
            take(std::move(queue));
        }
    }
}

}  // namespace

std::vector<std::shared_ptr<ManualQueue>> DispatchQueue::manualQueues() {
    std::vector<std::shared_ptr<ManualQueue>> live;
    dispatchForEachManualQueue(
        [&live](std::shared_ptr<ManualQueue> queue) { live.push_back(std::move(queue)); });
    return live;
}

std::size_t DispatchQueue::drainManualQueues(std::size_t maxSteps) {
    // The queues of each round, kept per thread (drained every turn of the main loop); a task
    // that drains the queues itself takes its list above this one.
    thread_local std::vector<std::shared_ptr<ManualQueue>> scratch;
    std::size_t total = 0;
    // Repeats until a whole round runs nothing, since a later queue can refill an earlier one. If
    // A's closure enqueues on B and B's enqueues one on A, round one runs 2, round two runs 1,
    // round three runs 0, and the result is 3.
    for (;;) {
        std::size_t ran = 0;
        {
            ScratchFrame<std::shared_ptr<ManualQueue>> queues(scratch);
            dispatchForEachManualQueue(
                [&queues](std::shared_ptr<ManualQueue> queue) { queues.push(std::move(queue)); });
            for (std::size_t i = 0; i < queues.size(); ++i) {
                // Points at the queue itself, not at the list's element, which a nested drain
                // could move by growing `scratch`.
                ManualQueue* queue = queues[i].get();
                ran += queue->drain(maxSteps);
            }
        }
        if (ran == 0) {
            return total;
        }
        total += ran;
        if (total > maxSteps) {
            fatal("DispatchQueue: the manual queues did not become empty");
        }
    }
}

}  // namespace pf
