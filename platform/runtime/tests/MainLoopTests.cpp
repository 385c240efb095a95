/*
 * Drives the main loop, mostly on a virtual clock that moves only when a test moves it, so delays
 * are exact and cost no real time. Tests post closures, then drain what is due or advance the
 * clock, and read the order from vectors the closures fill. Work on worker threads counts as a
 * hold that keeps virtual time from moving until it has finished. The last test runs the loop in
 * real time and then sets the shared loop back to virtual.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/OffLoopWork.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class MainLoopTest : public test::VirtualClockTest {};

TEST_F(MainLoopTest, zeroAndNegativeDelaysNeverRunInline) {
    std::vector<int> order;
    postAfter(0, [&] { order.push_back(1); });
    // A negative delay counts as zero: it is due now, but behind the work posted before it.
    postAfter(-5, [&] { order.push_back(2); });
    post([&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());
    clock.runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(clock.now(), 0.0);
}

TEST_F(MainLoopTest, delaysAreTruncatedToNanoseconds) {
    // 1e-9 * 0.999 truncates to 0 ns: due now. 2.9999999999 s truncates to 2999999999 ns.
    bool tiny = false;
    bool almostThree = false;
    postAfter(0.999e-9, [&] { tiny = true; });
    postAfter(2.9999999999, [&] { almostThree = true; });
    // Draining runs what is due without moving time, so only the delay that became 0 ns fires
    // here.
    clock.runUntilIdle();
    EXPECT_TRUE(tiny);
    EXPECT_EQ(MainLoop::delayNanos(2.9999999999), 2999999999);
    // One nanosecond before the deadline of 2999999999 ns; the next call lands right on it.
    clock.runUntil(2.999999998);
    EXPECT_FALSE(almostThree);
    clock.runUntil(2.999999999);
    EXPECT_TRUE(almostThree);
}

TEST_F(MainLoopTest, equalDeadlinesRunInPostingOrderAndTimeMovesToEachDeadline) {
    std::vector<std::pair<int, double>> seen;
    for (int i = 0; i < 5; ++i) {
        postAfter(1.5, [&, i] { seen.emplace_back(i, MainLoop::shared().now()); });
    }
    // Posted last but due first, so deadlines come before posting order; that order only decides
    // between equal ones.
    postAfter(0.5, [&] { seen.emplace_back(-1, MainLoop::shared().now()); });
    clock.advance(2);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], std::make_pair(-1, 0.5));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(seen[i + 1], std::make_pair(i, 1.5));
    }
    // The last closure ran at 1.5, but an advance goes on to its full end.
    EXPECT_EQ(clock.now(), 2.0);
}

TEST_F(MainLoopTest, workPostedWhileDrainingRunsInTheSameIdleDrain) {
    int depth = 0;
    std::function<void()> step = [&] {
        // The closure posts itself again for depths 1 to 9 and stops at 10, all within one drain.
        if (++depth < 10) {
            post(step);
        }
    };
    post(step);
    clock.runUntilIdle();
    EXPECT_EQ(depth, 10);
}

TEST_F(MainLoopTest, aLoopThatNeverIdlesIsAProgrammingError) {
    // Each run posts the next, so the queue never empties; the bound of 1000 turns an endless
    // drain into an exception.
    std::function<void()> forever = [&] { post(forever); };
    post(forever);
    EXPECT_THROW(clock.runUntilIdle(1000), ProgrammingError);
}

TEST_F(MainLoopTest, nonFiniteDelayIsAProgrammingError) {
    EXPECT_THROW(postAfter(std::numeric_limits<double>::quiet_NaN(), [] {}), ProgrammingError);
    EXPECT_THROW(postAfter(std::numeric_limits<double>::infinity(), [] {}), ProgrammingError);
}

TEST_F(MainLoopTest, cancelReleasesTheClosureAndItsCaptures) {
    auto owner = std::make_shared<int>(7);
    std::weak_ptr<int> weak = owner;
    bool ran = false;
    Cancellable handle = postAfter(1, [owner, &ran] { ran = *owner == 7; });
    // Leaves the closure as the only owner. The weak pointer expiring right after cancel() then
    // shows that the closure was destroyed at once and not kept until its deadline.
    owner.reset();
    EXPECT_TRUE(handle.isPending());
    handle.cancel();
    EXPECT_TRUE(weak.expired());
    clock.advance(2);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(handle.isPending());
}

TEST_F(MainLoopTest, closureIsReleasedRightAfterItRuns) {
    auto owner = std::make_shared<int>(1);
    std::weak_ptr<int> weak = owner;
    post([owner] {});
    owner.reset();
    EXPECT_FALSE(weak.expired());
    clock.runUntilIdle();
    EXPECT_TRUE(weak.expired());
}

TEST_F(MainLoopTest, handlesOfWorkThatRanOrWasCancelledNeverReachLaterWork) {
    // Rounds of posts, some cancelled: each later round runs whole and in posting order, and
    // the handles of earlier rounds neither see it pending nor cancel it.
    std::vector<Cancellable> earlier;
    for (int round = 0; round < 3; ++round) {
        std::vector<int> ran;
        std::vector<Cancellable> handles;
        for (int i = 0; i < 40; ++i) {
            handles.push_back(postAfter(round == 1 ? 0 : 0.25, [&ran, i] { ran.push_back(i); }));
        }
        for (auto& handle : earlier) {
            EXPECT_FALSE(handle.isPending());
            // Cancels stale handles while 40 new posts are waiting. If a handle named just a slot
            // that later work can reuse, this would remove some of them and the order check below
            // would fail.
            handle.cancel();
        }
        for (const auto& handle : handles) {
            EXPECT_TRUE(handle.isPending());
        }
        std::vector<int> expected;
        for (int i = 0; i < 40; ++i) {
            // Only the first round cancels: the 20 even posts go, the 20 odd ones run.
            if (round == 0 && i % 2 == 0) {
                handles[static_cast<std::size_t>(i)].cancel();
            } else {
                expected.push_back(i);
            }
        }
        clock.advance(1);
        EXPECT_EQ(ran, expected) << "round " << round;
        earlier.insert(earlier.end(), handles.begin(), handles.end());
    }
}

TEST_F(MainLoopTest, postsFromOtherThreadsRunOnTheMainLoopInOrderPerThread) {
    EXPECT_TRUE(MainLoop::shared().isMainThread());
    std::vector<int> seen;
    std::atomic<bool> offMain{false};
    std::thread worker([&] {
        offMain = !MainLoop::shared().isMainThread();
        for (int i = 0; i < 100; ++i) {
            post([&seen, i] { seen.push_back(i); });
        }
    });
    // Once the worker has ended, the vector is touched by the main thread alone and needs no lock.
    // It is still empty then, so nothing ran on the posting thread.
    worker.join();
    EXPECT_TRUE(offMain);
    EXPECT_TRUE(seen.empty());
    clock.runUntilIdle();
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(seen[i], i);
    }
}

// Work on another thread that the main loop lets go of only when time is asked to move on: the
// result it posts comes in before time moves, at the instant the work was let go, whichever way
// the clock is moved and however slow the thread is.
TEST_F(MainLoopTest, timeMovesOnOnlyOnceWorkOnAWorkerThreadHasPostedItsResult) {
    struct Case {
        const char* name;
        std::function<void(VirtualClock&)> move;
    };
    const std::vector<Case> cases{
        {"advance", [](VirtualClock& c) { c.advance(2); }},
        {"runUntil", [](VirtualClock& c) { c.runUntil(c.now() + 2); }},
        {"runAll", [](VirtualClock& c) { c.runAll(); }},
    };
    for (const auto& c : cases) {
        // A queue keeps the mode in force when it was built: this one gets a real thread, while
        // queues made after the switch back are drained by hand.
        DispatchQueue::setMode(DispatchQueue::Mode::Threads);
        const DispatchQueue worker("held worker");
        DispatchQueue::setMode(DispatchQueue::Mode::Manual);
        std::promise<void> release;
        std::vector<std::string> order;
        // Read anew for each row, because the rows share one clock and the earlier ones have moved
        // it.
        const double start = clock.now();
        std::optional<double> resultAt;
        worker.async([&, released = release.get_future().share()] {
            released.wait();
            post([&] {
                order.push_back("result");
                resultAt = clock.now();
            });
        });
        EXPECT_EQ(OffLoopWork::count(), 1u) << c.name;
        // The worker waits until the loop itself runs this, so its result cannot be there before
        // the clock is asked to move. Without the hold, time could jump to 1 and the timer would
        // come first.
        post([&] { release.set_value(); });
        postAfter(1, [&] { order.push_back("timer"); });

        c.move(clock);
        EXPECT_EQ(order, (std::vector<std::string>{"result", "timer"})) << c.name;
        EXPECT_EQ(resultAt, start) << c.name;
        EXPECT_EQ(OffLoopWork::count(), 0u) << c.name;
    }
}

// A queue the test drains by hand holds no clock: its work runs when the test says.
TEST_F(MainLoopTest, workInAQueueDrainedByHandDoesNotHoldTheClock) {
    const DispatchQueue queue("by hand");
    bool ran = false;
    queue.async([&] { ran = true; });
    EXPECT_EQ(OffLoopWork::count(), 0u);
    clock.advance(5);
    EXPECT_EQ(clock.now(), 5.0);
    EXPECT_FALSE(ran);
    DispatchQueue::drainManualQueues();
    EXPECT_TRUE(ran);
}

// A hold ends once, by end() on any copy or with its last copy; settling with work still out
// runs what is due now and says that work is out.
TEST_F(MainLoopTest, anOffLoopHoldEndsOnceByEndOrWithItsLastCopy) {
    std::optional<OffLoopWork> first = OffLoopWork::begin();
    const OffLoopWork copy = *first;
    std::optional<OffLoopWork> second = OffLoopWork::begin();
    EXPECT_EQ(OffLoopWork::count(), 2u);
    // Both copies stand for one hold, so ending it through each takes the count from 2 to 1, not
    // to 0. Dropping the copy afterwards changes nothing either.
    copy.end();
    first->end();
    EXPECT_EQ(OffLoopWork::count(), 1u);
    first.reset();
    EXPECT_EQ(OffLoopWork::count(), 1u);

    bool due = false;
    post([&] { due = true; });
    // Returns false because the second hold is still out, though the work that was due has run.
    EXPECT_FALSE(OffLoopWork::settle(0));
    EXPECT_TRUE(due);
    // No end() was called on this hold; losing its only copy ends it.
    second.reset();
    EXPECT_EQ(OffLoopWork::count(), 0u);
    EXPECT_TRUE(OffLoopWork::settle(0));
}

TEST(RealTimeDriver, runsPostedWorkAndQuitsWhenAskedFromAnotherThread) {
    RealTimeDriver driver;
    std::atomic<int> ran{0};
    postAfter(0.01, [&] { ++ran; });
    std::thread other([&] {
        post([&] {
            ++ran;
            // Quits from inside the loop, 0.02 s after this closure ran. The 0.01 s timer was
            // posted before the thread started, so its deadline comes earlier and both increments
            // are in before run() returns.
            postAfter(0.02, [&] { driver.quit(); });
        });
    });
    driver.run();
    other.join();
    EXPECT_EQ(ran, 2);
    // Later tests use the same loop and expect virtual time.
    MainLoop::shared().reset(MainLoop::Clock::Virtual);
}

}  // namespace
}  // namespace pf
