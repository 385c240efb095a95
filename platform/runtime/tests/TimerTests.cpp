/*
 * Drives timers with the virtual clock: advancing it runs what falls due, and the handler notes
 * the virtual time of its call. The tests fix when a timer fires, what ends it (a single shot,
 * invalidate or a dead target) and that an ended timer leaves nothing pending in the loop.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/Timer.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class TimerTest : public test::VirtualClockTest {
protected:
    std::vector<double> fires;
    Timer::Handler record() {
        return [this](Timer&) { fires.push_back(clock.now()); };
    }
};

TEST_F(TimerTest, repeatingTimerFiresAtEachMultipleOfTheInterval) {
    auto timer = Timer::scheduled(0.1, true, {}, record());
    clock.advance(0.35);
    // The comparison is exact, and 0.1 + 0.1 + 0.1 in doubles is not 0.3, so fire times that pile
    // up rounding errors would fail here.
    EXPECT_EQ(fires, (std::vector<double>{0.1, 0.2, 0.3}));
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
    clock.advance(1);
    EXPECT_EQ(fires.size(), 3u);
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(TimerTest, oneShotTimerFiresOnceAndIsThenInvalidAndReleased) {
    // The returned pointer is dropped at once, which leaves the loop as the timer's owner until it
    // has fired.
    std::weak_ptr<Timer> weak = Timer::scheduled(1.0, false, {}, record());
    ASSERT_FALSE(weak.expired());  // the main loop keeps it
    clock.advance(0.999999999);
    EXPECT_TRUE(fires.empty());
    clock.advance(5);
    EXPECT_EQ(fires, std::vector<double>{1.0});
    EXPECT_TRUE(weak.expired());
}

TEST_F(TimerTest, deadTargetInvalidatesTheTimerWithoutCallingIt) {
    auto target = std::make_shared<int>(0);
    auto timer = Timer::scheduled<int>(0.5, true, target, [](int& ticks, Timer&) { ++ticks; });
    clock.advance(1.0);
    EXPECT_EQ(*target, 2);
    std::weak_ptr<int> weakTarget = target;
    // Ticks came at 0.5 and 1.0; the target goes before the one at 1.5, which has to end the timer
    // instead of calling the handler.
    target.reset();
    EXPECT_TRUE(weakTarget.expired());  // the timer does not keep its target alive
    clock.advance(0.5);
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(TimerTest, handlerMayInvalidateItsOwnTimer) {
    int count = 0;
    auto timer = Timer::scheduled(0.2, true, {}, [&](Timer& self) {
        if (++count == 2) {
            self.invalidate();
        }
    });
    // Time for about ten ticks, yet the count stays at two.
    clock.advance(2);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(TimerTest, timersWithEqualDeadlinesFireInCreationOrder) {
    std::vector<int> order;
    auto a = Timer::scheduled(1, false, {}, [&](Timer&) { order.push_back(1); });
    auto b = Timer::scheduled(1, false, {}, [&](Timer&) { order.push_back(2); });
    clock.advance(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(TimerTest, manualFireKeepsTheScheduleAndEndsAOneShot) {
    auto repeating = Timer::scheduled(1, true, {}, record());
    // Fires at time 0.0 without moving the regular tick at 1.0.
    repeating->fire();
    clock.advance(1);
    EXPECT_EQ(fires, (std::vector<double>{0.0, 1.0}));
    auto oneShot = Timer::scheduled(1, false, {}, record());
    oneShot->fire();
    EXPECT_FALSE(oneShot->isValid());
}

TEST_F(TimerTest, nonPositiveIntervalIsATenthOfAMillisecondAndNaNIsAProgrammingError) {
    auto timer = Timer::scheduled(0, true, {}, record());
    EXPECT_EQ(timer->interval(), 0.0001);
    // Covers ticks at 0.0001, 0.0002 and 0.0003; the fourth would be at 0.0004.
    clock.advance(0.00035);
    EXPECT_EQ(fires.size(), 3u);
    timer->invalidate();
    EXPECT_THROW(Timer::scheduled(std::numeric_limits<double>::quiet_NaN(), false, {}, record()),
                 ProgrammingError);
}

}  // namespace
}  // namespace pf
