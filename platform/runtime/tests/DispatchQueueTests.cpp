/*
 * Checks the order and the thread in which queued work runs, in both modes of DispatchQueue. In
 * manual mode work waits until a drain call runs it on the calling thread, and work posted to the
 * main loop waits further until `clock` runs that loop. In threads mode a worker runs the jobs,
 * and destroying the queue waits for them. The thread tests use no fixture, so they set the mode
 * first and reset the context at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class DispatchQueueTest : public test::VirtualClockTest {};

TEST_F(DispatchQueueTest, manualQueueRunsOnlyWhenDrained) {
    ASSERT_EQ(DispatchQueue::mode(), DispatchQueue::Mode::Manual);
    DispatchQueue queue("TakePicture Queue");
    std::vector<int> order;
    queue.async([&] { order.push_back(1); });
    queue.async([&] {
        order.push_back(2);
        queue.async([&] { order.push_back(4); });  // queued while draining: same drain
    });
    queue.async([&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());
    // Running the main loop must not touch manual queues, so `order` is still empty afterwards.
    clock.runUntilIdle();
    EXPECT_TRUE(order.empty());
    auto manual = DispatchQueue::manualQueues();
    ASSERT_EQ(manual.size(), 1u);
    EXPECT_EQ(manual[0]->label(), "TakePicture Queue");
    EXPECT_EQ(manual[0]->pending(), 3u);
    // Three jobs were pending, but the second adds another behind the third, so the drain runs and
    // counts four.
    EXPECT_EQ(manual[0]->drain(), 4u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(DispatchQueueTest, hopBackToTheMainLoopIsExplicit) {
    DispatchQueue queue("work");
    std::vector<std::string> steps;
    queue.async([&] {
        steps.push_back("background");
        post([&] { steps.push_back("main"); });
    });
    DispatchQueue::drainManualQueues();
    EXPECT_EQ(steps, std::vector<std::string>{"background"});
    clock.runUntilIdle();
    EXPECT_EQ(steps, (std::vector<std::string>{"background", "main"}));
}

TEST_F(DispatchQueueTest, drainAllFollowsWorkBetweenQueues) {
    DispatchQueue a("a");
    DispatchQueue b("b");
    int hops = 0;
    std::function<void()> ping = [&] {
        // Odd hops go to b and even hops to a, so the jobs run on a, b, a, b, a. The fifth finds
        // hops at 5 and queues nothing, which lets the drain end.
        if (++hops < 5) {
            (hops % 2 ? b : a).async(ping);
        }
    };
    a.async(ping);
    EXPECT_EQ(DispatchQueue::drainManualQueues(), 5u);
    EXPECT_EQ(hops, 5);
}

TEST_F(DispatchQueueTest, endlessManualQueueIsAProgrammingError) {
    ManualQueue queue("loop");
    // Each run queues itself again, so the queue never empties and the drain can only end by
    // throwing.
    std::function<void()> again = [&] { queue.enqueue(again); };
    queue.enqueue(again);
    EXPECT_THROW(queue.drain(100), ProgrammingError);
}

TEST_F(DispatchQueueTest, globalQueueIsSharedWithinAContext) {
    DispatchQueue::global().async([] {});
    DispatchQueue::global().async([] {});
    EXPECT_EQ(DispatchQueue::global().executor(), DispatchQueue::global().executor());
    EXPECT_EQ(DispatchQueue::drainManualQueues(), 2u);
}

TEST(DispatchQueueThreads, workRunsInOrderOnAnotherThreadAndFinishesBeforeTheQueueGoes) {
    DispatchQueue::setMode(DispatchQueue::Mode::Threads);
    // Needs no lock on this side either: the main thread reads it only after the queue's scope has
    // closed and the worker is done.
    std::vector<int> order;
    std::atomic<bool> offMainThread{true};
    const auto mainThread = std::this_thread::get_id();
    {
        DispatchQueue queue("serial");
        for (int i = 0; i < 100; ++i) {
            queue.async([&, i] {
                if (std::this_thread::get_id() == mainThread) {
                    offMainThread = false;
                }
                order.push_back(i);  // serial: no lock needed
            });
        }
    }  // destroying the last copy waits for the queued work
    // Stops the test here if jobs are missing, since the loop below indexes 100 entries.
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_TRUE(offMainThread);
    ServiceContext::current().reset();
}

TEST(DispatchQueueThreads, queueReleasedInsideItsOwnWorkDoesNotDeadlock) {
    DispatchQueue::setMode(DispatchQueue::Mode::Threads);
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    {
        auto queue = std::make_shared<DispatchQueue>("self");
        // The job holds its own reference, so it may outlive the outer pointer. If the job's
        // reference is the last, the queue is destroyed on its own worker, where waiting for the
        // running job would never end. The lambda is mutable so that it can reset its captured
        // pointer.
        queue->async([queue, &mutex, &done, &finished]() mutable {
            queue.reset();  // may be the last reference
            std::lock_guard lock(mutex);
            finished = true;
            done.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    // The time limit turns a deadlock into a failed test instead of a hang, and the predicate
    // covers a job that finished before the wait began.
    EXPECT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; }));
    ServiceContext::current().reset();
}

}  // namespace
}  // namespace pf
