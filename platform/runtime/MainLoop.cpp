/*
 * Runs posted closures one at a time in deadline order, ties broken by a sequence number, and
 * holds the drivers that decide how time passes. A post queues its closure under the state's
 * mutex, sets `woken` and signals a condition variable; the driving thread takes the earliest
 * closure out under the lock and calls it with the lock released. Queue, clock and off-loop count
 * live in one state object that reset() replaces, which is why handles hold it weakly. The virtual
 * drivers jump from deadline to deadline and wait for off-loop holds before moving time, while the
 * real one sleeps until work is due.
 */
#include "platform/runtime/MainLoop.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/OffLoopWork.hpp"
#include "platform/runtime/SpareMapNodes.hpp"

namespace pf {

struct MainLoopState {
    using Key = std::pair<std::int64_t, std::uint64_t>;  // (deadline, posting sequence)

    mutable std::mutex mutex;
    // Signalled after `woken` is set or an off-loop hold ends; waiters test their condition again
    // under the mutex.
    std::condition_variable wakeUp;
    using Queue = std::map<Key, MainLoop::Closure>;
    Queue queue;
    // Nodes of work that ran or was cancelled, kept for the next posts: the loop posts work on
    // most turns (layout, display), and a kept node spares an allocation each time. Under the
    // lock.
    SpareMapNodes<Queue> spare{32};
    // Goes up with each accepted post, so keys are unique and equal deadlines run in posting
    // order.
    std::uint64_t nextSeq = 0;
    // Remembers a post or wake() that came while nobody was waiting, so the next wait returns at
    // once instead of sleeping through it. The waits clear it.
    bool woken = false;
    // Holds of off-loop work not yet ended (see OffLoopWork).
    std::size_t offLoop = 0;
    // Set when the process exits: queued work was dropped and later posts are dropped as they
    // come.
    bool closed = false;

    MainLoop::Clock clock = MainLoop::Clock::Virtual;
    std::int64_t virtualNow = 0;
    std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
    std::thread::id mainThread = std::this_thread::get_id();

    // The caller must hold the mutex, because `clock` and `virtualNow` change under it.
    std::int64_t now() const {
        if (clock == MainLoop::Clock::Virtual) {
            return virtualNow;
        }
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - epoch)
            .count();
    }
};

// Finds the closure by its unique key, so cancelling work that has already run, or cancelling
// twice, finds nothing and cannot hit other work. A default handle has no state and returns early.
void Cancellable::cancel() {
    auto state = m_state.lock();
    if (!state) {
        return;
    }
    MainLoop::Closure dropped;
    {
        std::lock_guard lock(state->mutex);
        auto it = state->queue.find({m_key.deadline, m_key.seq});
        if (it != state->queue.end()) {
            dropped = state->spare.take(state->queue, it);
        }
    }
    // `dropped` (and its captures) is released outside the lock.
}

bool Cancellable::isPending() const {
    auto state = m_state.lock();
    if (!state) {
        return false;
    }
    std::lock_guard lock(state->mutex);
    return state->queue.count({m_key.deadline, m_key.seq}) != 0;
}

namespace {

// The state of the shared loop, which reset() replaces, for the exit to close.
std::mutex g_sharedStateMutex;
std::weak_ptr<MainLoopState> g_sharedState;

// Drops the queued work (releasing it as a destroyed loop would) and every later post.
void closeSharedLoopAtExit() {
    std::shared_ptr<MainLoopState> state;
    {
        std::lock_guard lock(g_sharedStateMutex);
        state = g_sharedState.lock();
    }
    if (!state) {
        return;
    }
    // Declared before the lock so that it is destroyed after the unlock: a captured object's
    // destructor may post, which takes the same mutex, and that post is then dropped because
    // `closed` is set.
    std::map<MainLoopState::Key, MainLoop::Closure> dropped;
    std::lock_guard lock(state->mutex);
    state->closed = true;
    dropped.swap(state->queue);
}

}  // namespace

MainLoop::MainLoop() : m_state(std::make_shared<MainLoopState>()) {}

MainLoop& MainLoop::shared() {
    // Never destroyed: a worker thread (an HTTP answer, a decoder) may still post to it while the
    // process exits. The exit closes it instead.
    static MainLoop* loop = [] {
        auto* made = new MainLoop;
        {
            std::lock_guard lock(g_sharedStateMutex);
            g_sharedState = made->m_state;
        }
        std::atexit(&closeSharedLoopAtExit);
        return made;
    }();
    return *loop;
}

// Truncates to whole nanoseconds: 0.25 gives 250000000, and 1.5e-9 gives 1. Infinity and NaN are
// rejected first, since neither has a meaningful integer value.
std::int64_t MainLoop::delayNanos(double seconds) {
    if (!std::isfinite(seconds)) {
        fatal("MainLoop: a delay must be finite");
    }
    if (seconds <= 0) {
        return 0;
    }
    const double nanos = std::trunc(seconds * 1e9);
    // Half the integer range, so the bound converted to double still fits when cast back; casting
    // an out-of-range double to an integer is undefined.
    constexpr double kMax = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2);
    return nanos >= kMax ? static_cast<std::int64_t>(kMax) : static_cast<std::int64_t>(nanos);
}

// A zero delay gives the current instant as deadline, so the closure runs after work already
// queued for that instant or earlier, even when it is posted from a running closure.
void MainLoop::post(Closure fn) {
    postAfter(0, std::move(fn));
}

Cancellable MainLoop::postAfter(double seconds, Closure fn) {
    const std::int64_t delay = delayNanos(seconds);
    auto state = m_state;
    Cancellable handle;
    {
        std::lock_guard lock(state->mutex);
        if (state->closed) {
            // The empty handle reports not pending, and cancelling it does nothing.
            return handle;  // `fn` is released after the lock, with the parameters
        }
        const std::int64_t now = state->now();
        // Compares by subtraction because `now + delay` could overflow: with 10 ns left before the
        // maximum, a delay of 20 gives the maximum itself.
        const std::int64_t deadline = delay > std::numeric_limits<std::int64_t>::max() - now
                                          ? std::numeric_limits<std::int64_t>::max()
                                          : now + delay;
        const std::uint64_t seq = state->nextSeq++;
        state->spare.put(state->queue, MainLoopState::Key{deadline, seq}, std::move(fn));
        handle.m_state = state;
        handle.m_key = {deadline, seq};
        state->woken = true;
    }
    state->wakeUp.notify_all();
    return handle;
}

// The deadline is used as given, without raising it to the current time. At time 100, work posted
// here for 40 runs before work already queued for 100.
Cancellable MainLoop::postAtNanos(std::int64_t deadlineNanos, Closure fn) {
    auto state = m_state;
    Cancellable handle;
    {
        std::lock_guard lock(state->mutex);
        if (state->closed) {
            return handle;
        }
        const std::uint64_t seq = state->nextSeq++;
        state->spare.put(state->queue, MainLoopState::Key{deadlineNanos, seq}, std::move(fn));
        handle.m_state = state;
        handle.m_key = {deadlineNanos, seq};
        state->woken = true;
    }
    state->wakeUp.notify_all();
    return handle;
}

double MainLoop::now() const {
    return static_cast<double>(nowNanos()) / 1e9;
}

std::int64_t MainLoop::nowNanos() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->now();
}

MainLoop::Clock MainLoop::clock() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->clock;
}

bool MainLoop::isMainThread() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->mainThread == std::this_thread::get_id();
}

void MainLoop::claimMainThread() {
    std::lock_guard lock(m_state->mutex);
    m_state->mainThread = std::this_thread::get_id();
}

// Swaps the queue out under the lock but destroys the closures after it, since their captures may
// call back into the loop. The new state starts with an empty queue, time zero, the calling thread
// as main thread and no off-loop holds; holds begun earlier keep counting on the old state.
void MainLoop::reset(Clock clock) {
    std::map<MainLoopState::Key, Closure> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        dropped.swap(m_state->queue);
    }
    dropped.clear();  // may post again into the old state; those posts are dropped below
    auto fresh = std::make_shared<MainLoopState>();
    fresh->clock = clock;
    m_state = fresh;
    std::lock_guard lock(g_sharedStateMutex);  // the only loop is the shared one
    g_sharedState = fresh;
}

// Takes one item under the lock and runs it after unlocking, so the closure may post, cancel or
// read the time without deadlock.
bool MainLoop::runNextUntil(std::int64_t limitNanos) {
    Closure fn;
    {
        std::lock_guard lock(m_state->mutex);
        auto it = m_state->queue.begin();
        if (it == m_state->queue.end() || it->first.first > limitNanos) {
            return false;
        }
        // With virtual time at 0 and an item due at 5, a limit of 10 moves time to 5, not 10. An
        // overdue item leaves time where it is, so the clock never goes back.
        if (m_state->clock == Clock::Virtual && it->first.first > m_state->virtualNow) {
            m_state->virtualNow = it->first.first;
        }
        fn = m_state->spare.take(m_state->queue, it);
    }
    // An empty std::function would throw if called; it is skipped but still counts as a turn.
    if (fn) {
        fn();
    }
    return true;
}

std::optional<std::int64_t> MainLoop::nextDeadline() const {
    std::lock_guard lock(m_state->mutex);
    if (m_state->queue.empty()) {
        return std::nullopt;
    }
    return m_state->queue.begin()->first.first;
}

std::size_t MainLoop::pending() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->queue.size();
}

// Moves time without running anything, so a caller must first run what falls due before `nanos`,
// or that work runs late.
void MainLoop::setVirtualNow(std::int64_t nanos) {
    std::lock_guard lock(m_state->mutex);
    if (m_state->clock != Clock::Virtual) {
        fatal("MainLoop: only a virtual clock can be moved");
    }
    if (nanos > m_state->virtualNow) {
        m_state->virtualNow = nanos;
    }
}

// Returning does not mean that work is due: a post with a distant deadline also ends the wait. The
// driver therefore looks at the queue again and comes back here with the new earliest deadline.
void MainLoop::waitForWork() {
    auto state = m_state;
    std::unique_lock lock(state->mutex);
    if (state->woken) {
        state->woken = false;
        return;
    }
    if (state->queue.empty()) {
        state->wakeUp.wait(lock, [&] { return state->woken; });
    } else {
        // Zero or less means the earliest item is already due, so there is no sleep.
        const std::int64_t wait = state->queue.begin()->first.first - state->now();
        if (wait > 0) {
            state->wakeUp.wait_for(lock, std::chrono::nanoseconds(wait), [&] { return state->woken; });
        }
    }
    state->woken = false;
}

void MainLoop::wake() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->woken = true;
    }
    m_state->wakeUp.notify_all();
}

// A post made before the call counts too, because `woken` is still set, and so does wake(). The
// flag is cleared on the way out, so one signal satisfies one wait.
bool MainLoop::waitForPost(double realSeconds) {
    auto state = m_state;
    std::unique_lock lock(state->mutex);
    const bool posted = state->wakeUp.wait_for(lock, std::chrono::duration<double>(realSeconds),
                                               [&] { return state->woken; });
    state->woken = false;
    return posted;
}

Cancellable postAfter(double seconds, MainLoop::Closure fn) {
    return MainLoop::shared().postAfter(seconds, std::move(fn));
}

void post(MainLoop::Closure fn) {
    MainLoop::shared().post(std::move(fn));
}

// ---- off-loop work ----

namespace {

// The state of the shared loop as it is now.
std::shared_ptr<MainLoopState> sharedState() {
    MainLoop::shared();
    std::lock_guard lock(g_sharedStateMutex);
    return g_sharedState.lock();
}

}  // namespace

// Shared by the copies of one OffLoopWork. The count drops on the first end(), or when the last
// copy goes away, whichever comes first.
struct OffLoopWork::Hold {
    // The state the hold was counted on, kept alive so that the decrement reaches the same counter
    // even after a reset().
    std::shared_ptr<MainLoopState> state;
    std::atomic<bool> ended{false};

    explicit Hold(std::shared_ptr<MainLoopState> loop) : state(std::move(loop)) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { end(); }

    void end() {
        // The atomic exchange lets a single caller through, so ending twice, or from two threads,
        // lowers the count once.
        if (ended.exchange(true)) {
            return;
        }
        {
            std::lock_guard lock(state->mutex);
            --state->offLoop;
        }
        state->wakeUp.notify_all();
    }
};

OffLoopWork OffLoopWork::begin() {
    auto state = sharedState();
    {
        std::lock_guard lock(state->mutex);
        ++state->offLoop;
    }
    OffLoopWork work;
    work.m_hold = std::make_shared<Hold>(std::move(state));
    return work;
}

void OffLoopWork::end() const {
    if (m_hold) {
        m_hold->end();
    }
}

std::size_t OffLoopWork::count() {
    auto state = sharedState();
    std::lock_guard lock(state->mutex);
    return state->offLoop;
}

// Alternates between running what is due now and sleeping until a post arrives or the holds are
// gone. Returns false if holds remain at the time limit; a negative limit counts as zero, which
// still drains the due work and checks the count once.
bool OffLoopWork::settle(double realSeconds) {
    auto& loop = MainLoop::shared();
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::max(0.0, realSeconds)));
    // Counts over all passes, so work that keeps reposting itself for the current instant ends in
    // the fatal error instead of an endless loop.
    std::size_t steps = 0;
    for (;;) {
        while (loop.runNextUntil(loop.nowNanos())) {
            if (++steps > 1'000'000) {
                fatal("MainLoop: the work due now did not end while off-loop work was awaited");
            }
        }
        auto state = sharedState();
        std::unique_lock lock(state->mutex);
        if (state->offLoop == 0) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        // A post (work due now) or the last hold's end wakes the wait.
        state->wakeUp.wait_until(lock, giveUp, [&] { return state->woken || state->offLoop == 0; });
        state->woken = false;
    }
}

// Runs what is due now, then moves time to the next deadline within the target. With items at 3
// and 12 and a target of 10, time goes to 3, the item runs, time goes to 10 and the item at 12
// stays queued.
void runVirtualUntil(std::int64_t target, std::size_t maxSteps) {
    auto& loop = MainLoop::shared();
    std::size_t steps = 0;
    // Cleared once held work has outlasted the patience: time then moves on regardless.
    bool patient = true;
    for (;;) {
        const std::int64_t now = loop.nowNanos();
        if (!loop.runNextUntil(now)) {
            if (now >= target) {
                return;
            }
            // Time moves on only once the results of other threads are in.
            if (patient && OffLoopWork::count() > 0) {
                // The pass starts over because a result posted just before its hold ended may
                // still be queued for the current instant and must run before time moves.
                patient = OffLoopWork::settle();
                continue;
            }
            const auto next = loop.nextDeadline();
            if (!next || *next > target) {
                loop.setVirtualNow(target);
                continue;
            }
            loop.runNextUntil(target);
        }
        if (++steps > maxSteps) {
            fatal("VirtualClock: the main loop did not become idle");
        }
    }
}

// ---- VirtualClock ----

VirtualClock::VirtualClock() {
    MainLoop::shared().reset(MainLoop::Clock::Virtual);
}

void VirtualClock::runUpTo(std::int64_t target, std::size_t maxSteps) {
    runVirtualUntil(target, maxSteps);
}

void VirtualClock::advance(double seconds) {
    const std::int64_t now = MainLoop::shared().nowNanos();
    const std::int64_t delta = MainLoop::delayNanos(seconds);
    runUpTo(delta > std::numeric_limits<std::int64_t>::max() - now ? std::numeric_limits<std::int64_t>::max()
                                                                   : now + delta,
            1'000'000);
}

void VirtualClock::runUntil(double seconds) {
    const std::int64_t target = MainLoop::delayNanos(seconds);
    // A target in the past becomes the current time, so due work still runs and time stays put.
    runUpTo(std::max(target, MainLoop::shared().nowNanos()), 1'000'000);
}

// The target is the current time, so this returns once nothing is due, without waiting for
// off-loop holds.
void VirtualClock::runUntilIdle(std::size_t maxSteps) {
    runUpTo(MainLoop::shared().nowNanos(), maxSteps);
}

// Time stops at the last deadline that ran. Holds are waited for whenever nothing is due now, even
// with an empty queue, since their results may post more work.
void VirtualClock::runAll(std::size_t maxSteps) {
    auto& loop = MainLoop::shared();
    std::size_t steps = 0;
    bool patient = true;
    for (;;) {
        auto deadline = loop.nextDeadline();
        if (patient && (!deadline || *deadline > loop.nowNanos()) && OffLoopWork::count() > 0) {
            patient = OffLoopWork::settle();
            continue;
        }
        if (!deadline) {
            return;
        }
        loop.runNextUntil(*deadline);
        if (++steps > maxSteps) {
            fatal("VirtualClock: the main loop did not become idle");
        }
    }
}

bool VirtualClock::runUntil(const std::function<bool()>& done, double realTimeoutSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(realTimeoutSeconds);
    while (true) {
        runUntilIdle();
        if (done()) {
            return true;
        }
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            // Asks once more, since the condition may have come true on another thread after the
            // check above.
            return done();
        }
        MainLoop::shared().waitForPost(left);
    }
}

std::size_t VirtualClock::pending() const {
    return MainLoop::shared().pending();
}

double VirtualClock::now() const {
    return MainLoop::shared().now();
}

// ---- RealTimeDriver ----

RealTimeDriver::RealTimeDriver() : m_quit(std::make_shared<bool>(false)) {
    MainLoop::shared().reset(MainLoop::Clock::Real);
}

void RealTimeDriver::run() {
    auto& loop = MainLoop::shared();
    // The driver may have been built on another thread, and the constructor's reset() made that
    // one the main thread.
    loop.claimMainThread();
    *m_quit = false;
    while (!*m_quit) {
        while (!*m_quit && loop.runNextUntil(loop.nowNanos())) {
        }
        if (*m_quit) {
            break;
        }
        loop.waitForWork();
    }
}

// The flag is set by a posted closure, so it changes on the loop's thread and due work queued
// earlier runs first. The closure shares ownership of the flag, which thus outlives the driver if
// need be.
void RealTimeDriver::quit() {
    auto flag = m_quit;
    MainLoop::shared().post([flag] { *flag = true; });
}

}  // namespace pf
