// Work handed to a thread of the framework's own whose result comes back to the main loop as a
// post: a downloaded document's check, a decode on a worker queue.
//
// It is held from the hand-over until the result has been posted, or the work dropped. While
// any is held, a virtual clock (VirtualClock, runVirtualUntil) moves time no further: the result
// arrives at the virtual instant it would on a machine of any speed, so no test depends on how
// fast a thread runs. A real-time loop ignores the holds.
//
// Copies of a hold share it; it ends with end() on any copy or when the last copy goes. The holds
// belong to the main loop as it is: reset() starts a count of none. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pf {

class OffLoopWork {
public:
    // How long a virtual clock waits for held work before it moves time on regardless.
    static constexpr double kPatience = 10;

    // Holds nothing.
    OffLoopWork() = default;

    // A hold of the shared main loop, counted until it ends.
    static OffLoopWork begin();
    void end() const;

    // How many holds of the shared main loop are out.
    static std::size_t count();
    // Main thread, virtual time: runs the work due now until no hold is out, waiting for the posts
    // of other threads in between, for at most `realSeconds` in all. Returns whether none is out.
    static bool settle(double realSeconds = kPatience);

    struct Hold;

private:
    std::shared_ptr<Hold> m_hold;
};

// Virtual time only: runs everything due up to `targetNanos`, then sets the clock to it. Time
// moves past the present only once no off-loop work is held (see OffLoopWork::settle; after a
// hold has outlasted the patience, time moves on regardless). A loop that runs more than
// `maxSteps` closures is a programming error.
void runVirtualUntil(std::int64_t targetNanos, std::size_t maxSteps = 1'000'000);

}  // namespace pf
