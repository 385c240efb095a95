/*
 * Exercises tasks and the sources that complete them: which completion counts, on which turn
 * continuations run, how several tasks join into one, and when the state they share is freed. The
 * tests of main-executor continuations complete a task, check that nothing has run yet, then let
 * the virtual clock drain the main loop and check the effect. Continuations that capture locals by
 * reference need that drain while the locals are still in scope.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/net/Task.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class TaskTest : public test::VirtualClockTest {};

TEST_F(TaskTest, theFirstCompletionWinsAndLaterOnesAreIgnored) {
    TaskCompletionSource<int> source;
    auto task = source.task();
    EXPECT_FALSE(task.isCompleted());
    EXPECT_TRUE(source.setResult(1));
    EXPECT_FALSE(source.setResult(2));
    EXPECT_FALSE(source.setError(Error{"d", 0, "late"}));
    EXPECT_EQ(task.result(), 1);
    EXPECT_FALSE(task.error());
}

TEST_F(TaskTest, emptyAndValueStayDistinct) {
    TaskCompletionSource<std::optional<std::string>> source;
    source.setResult(std::nullopt);
    auto result = source.task().result();
    ASSERT_TRUE(result.has_value());    // completed...
    EXPECT_FALSE(result->has_value());  // ...with an empty value
}

TEST_F(TaskTest, mainExecutorContinuationsRunOnALaterMainTurnEvenWhenCompletedOffMain) {
    TaskCompletionSource<int> source;
    bool ranOnMain = false;
    int seen = 0;
    auto next = source.task().continueWith(mainExecutor(), [&](Task<int> t) {
        ranOnMain = MainLoop::shared().isMainThread();
        seen = *t.result();
        return seen * 2;
    });
    // The thread's copy of the source completes the same task. join() ends the thread before the
    // next check, so seen is still 0 only because the continuation waits for the main loop.
    std::thread([source]() mutable { source.setResult(21); }).join();
    EXPECT_EQ(seen, 0);
    clock.runUntilIdle();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(next.result(), 42);
}

TEST_F(TaskTest, continuationOnACompletedTaskStillWaitsForItsExecutor) {
    auto task = Task<int>::fromResult(3);
    bool ran = false;
    task.continueWith(mainExecutor(), [&](Task<int>) { ran = true; });
    EXPECT_FALSE(ran);
    clock.runUntilIdle();
    EXPECT_TRUE(ran);
}

TEST_F(TaskTest, whenAllKeepsTaskOrderForValuesAndErrors) {
    TaskCompletionSource<int> a, b, c;
    auto all = whenAll<int>({a.task(), b.task(), c.task()});
    // Completed in the order c, a, b, yet the result is {1, 2, 3}: values follow the list, not the
    // time of completion.
    c.setResult(3);
    a.setResult(1);
    EXPECT_FALSE(all.isCompleted());
    b.setResult(2);
    EXPECT_EQ(all.result(), (std::vector<int>{1, 2, 3}));

    TaskCompletionSource<int> x, y, z;
    auto failed = whenAll<int>({x.task(), y.task(), z.task()});
    z.setError(Error{"d", 0, "third"});
    x.setError(Error{"d", 0, "first"});
    y.setResult(2);
    ASSERT_TRUE(failed.error());
    EXPECT_EQ(failed.error()->localizedDescription, "first\nthird");
    EXPECT_EQ(failed.error()->domain, kTaskErrorDomain);

    EXPECT_EQ(whenAll<int>({}).result(), std::vector<int>{});
}

// Counts its live copies, so a test sees whether a continuation holding one was freed.
struct Tracked {
    explicit Tracked(std::shared_ptr<int> live) : live(std::move(live)) { ++*this->live; }
    // Declaring this copy constructor suppresses the implicit move, so moving a Tracked copies it
    // and each destructor call has its matching increment.
    Tracked(const Tracked& other) : live(other.live) { ++*live; }
    Tracked& operator=(const Tracked&) = delete;
    ~Tracked() { --*live; }
    std::shared_ptr<int> live;
};

TEST_F(TaskTest, requestsDroppedUnansweredFreeTheWholeGraph) {
    auto live = std::make_shared<int>(0);
    std::weak_ptr<int> watch;
    {
        std::vector<TaskCompletionSource<int>> requests(3);
        requests[0].setResult(1);  // one answered, two never
        auto all = whenAll<int>({requests[0].task(), requests[1].task(), requests[2].task()});
        auto guard = std::make_shared<int>(0);
        watch = guard;
        // Two requests stay unanswered, so this continuation never runs: its captures can go only
        // when the pending tasks themselves are destroyed.
        all.continueWith(mainExecutor(), [guard, tracked = Tracked(live)](Task<std::vector<int>>) {});
        requests[1].task().continueWith(immediateExecutor(), [tracked = Tracked(live)](Task<int>) {});
        // Shows the continuations are really stored; otherwise the final zero would prove nothing.
        EXPECT_GT(*live, 0);
    }
    clock.runUntilIdle();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(*live, 0);
}

TEST_F(TaskTest, aContinuationKeepsItsTaskUntilItHasRun) {
    // The continuation gets its completed task even when nobody else holds the task any more.
    std::optional<int> seen;
    {
        TaskCompletionSource<int> source;
        source.task().continueWith(mainExecutor(), [&](Task<int> t) { seen = t.result(); });
        source.setResult(5);
    }
    EXPECT_FALSE(seen);
    clock.runUntilIdle();
    EXPECT_EQ(seen, 5);
}

TEST_F(TaskTest, delayCompletesOnTheVirtualClock) {
    auto task = delay(1.5);
    clock.advance(1.4);
    EXPECT_FALSE(task.isCompleted());
    // 1.4 + 0.1 reaches 1.5 exactly, so the task completes at its deadline, not after it.
    clock.advance(0.1);
    EXPECT_TRUE(task.isCompleted());
}

}  // namespace
}  // namespace pf
