/*
 * Checks that Clock::now() answers from the time source chosen last: virtual time that follows the
 * main loop, a stepping clock or the system clock. The fixture's `clock` advances the loop, and a
 * context reset brings back the virtual default.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/runtime/Clock.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class ClockTest : public test::VirtualClockTest {};

TEST_F(ClockTest, testsStartOnTheVirtualEpochAndMoveWithTheMainLoop) {
    EXPECT_EQ(Clock::now(), Clock::kDefaultVirtualEpoch);
    clock.advance(90.5);
    EXPECT_EQ(Clock::now(), Clock::kDefaultVirtualEpoch + 90.5);
    // Only the epoch changes. The 90.5 already advanced still counts, so the next read gives 1000
    // + 90.5.
    Clock::useVirtualTime(1000);
    EXPECT_EQ(Clock::now(), 1090.5);
}

TEST_F(ClockTest, steppingClockAddsTheStepAtEachRead) {
    Clock::useSteppingTime(100, 0.25);
    EXPECT_EQ(Clock::now(), 100.0);
    EXPECT_EQ(Clock::now(), 100.25);
    EXPECT_EQ(Clock::now(), 100.5);
    // A step of 0 freezes the clock at its start value.
    Clock::useSteppingTime(7, 0);
    EXPECT_EQ(Clock::now(), 7.0);
    EXPECT_EQ(Clock::now(), 7.0);
}

TEST_F(ClockTest, systemTimeIsTheTimeOfDay) {
    Clock::useSystemTime();
    const double real =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(Clock::now(), real, 5.0);
}

TEST_F(ClockTest, resetGoesBackToTheTestDefault) {
    Clock::useSteppingTime(1, 1);
    ServiceContext::current().reset();
    EXPECT_EQ(Clock::now(), Clock::kDefaultVirtualEpoch);
}

}  // namespace
}  // namespace pf
