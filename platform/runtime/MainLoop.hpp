// The main loop every part of the framework runs on.
//
// Work is posted as closures and runs on later turns, never inline: `post` queues for the
// current instant, `postAfter` for a deadline `trunc(seconds·1e9)` nanoseconds ahead. Work
// with equal deadlines runs in posting order. A closure and its captures are released right
// after it runs (or when it is cancelled).
//
// Posting is thread-safe; running happens on the thread that drives the loop, which is the
// main thread. Time is either virtual (tests: only VirtualClock moves it) or real (the example
// hosts: RealTimeDriver sleeps until the next deadline or a cross-thread post).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pf {

class MainLoop;

// Handle to posted work; cancel() drops the closure if it has not run yet.
class Cancellable {
public:
    Cancellable() = default;
    void cancel();
    bool isPending() const;

private:
    friend class MainLoop;
    struct Key {
        std::int64_t deadline;
        std::uint64_t seq;
    };
    std::weak_ptr<struct MainLoopState> m_state;
    Key m_key{0, 0};
};

class MainLoop {
public:
    using Closure = std::function<void()>;
    enum class Clock { Virtual, Real };

    // The process's main loop.
    static MainLoop& shared();

    void post(Closure fn);
    Cancellable postAfter(double seconds, Closure fn);
    // Runs `fn` when the loop's time reaches `deadlineNanos`, on a later turn when it already
    // has. Timers use it to keep their deadlines exact.
    Cancellable postAtNanos(std::int64_t deadlineNanos, Closure fn);

    // Monotonic time since the loop was (re)started.
    double now() const;
    std::int64_t nowNanos() const;
    Clock clock() const;

    bool isMainThread() const;
    // Makes the calling thread the main thread (the driver's thread).
    void claimMainThread();

    // Drops all queued work, restarts time at zero and makes the caller the main thread.
    void reset(Clock clock);

    // --- driving (used by VirtualClock and RealTimeDriver) ---
    // Runs the earliest item whose deadline is at or before `limitNanos`, moving virtual time
    // to its deadline. Returns false when there is none.
    bool runNextUntil(std::int64_t limitNanos);
    std::optional<std::int64_t> nextDeadline() const;
    std::size_t pending() const;
    // Virtual time only: moves the clock forward (never back).
    void setVirtualNow(std::int64_t nanos);
    // Real time only: blocks until the next deadline, a post, or a wake-up.
    void waitForWork();
    void wake();
    // Blocks the calling thread until another thread posts work or `realSeconds` pass; returns
    // whether a post arrived. Tests use it to wait for a real server or worker thread without
    // sleeping a fixed time.
    bool waitForPost(double realSeconds);

    // Converts a delay in seconds to nanoseconds: truncation, a delay ≤ 0 is 0, a huge delay
    // saturates. A non-finite delay is a programming error.
    static std::int64_t delayNanos(double seconds);

private:
    MainLoop();
    std::shared_ptr<MainLoopState> m_state;
};

// Runs `fn` on the main loop after `seconds`.
Cancellable postAfter(double seconds, MainLoop::Closure fn);
// Runs `fn` on the main loop on a later turn.
void post(MainLoop::Closure fn);

// Test driver: moves virtual time and runs what falls due.
class VirtualClock {
public:
    // Puts the shared main loop into virtual time starting at zero.
    VirtualClock();

    // Runs everything due within the next `seconds`, then sets the clock to now + seconds.
    void advance(double seconds);
    // Runs everything due up to the absolute time `seconds`.
    void runUntil(double seconds);
    // Runs everything due now, including work posted while draining. Bounded: a loop that
    // keeps posting for longer than `maxSteps` is a programming error.
    void runUntilIdle(std::size_t maxSteps = 1'000'000);
    // Advances to each next deadline until nothing is queued (bounded like runUntilIdle).
    void runAll(std::size_t maxSteps = 1'000'000);
    // Runs due work until `done()` holds, waiting for posts from other threads (a real server, a
    // worker) for at most `realTimeoutSeconds` in all. Virtual time does not move. Returns done().
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 10);
    std::size_t pending() const;
    double now() const;

private:
    void runUpTo(std::int64_t target, std::size_t maxSteps);
};

// Production driver: runs the main loop in real time on the calling thread until quit().
class RealTimeDriver {
public:
    RealTimeDriver();
    void run();
    void quit();

private:
    std::shared_ptr<bool> m_quit;
};

}  // namespace pf
