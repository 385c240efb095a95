/*
 * Covers splitting durations into clock parts, random draws over closed ranges, and delayed calls
 * on the main queue. Chance and waiting are taken out: random numbers come from a scripted or
 * seeded source installed with RandomSource::setCurrent, and time moves when a test advances the
 * virtual clock. With a scripted source the order of calls matters, because a draw takes the next
 * value in the list. Unusable arguments are expected to throw pf::ProgrammingError rather than
 * give a wrong number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "NKExtensions/core/NKRandom.hpp"
#include "NKExtensions/core/NumberHelpers.hpp"
#include "platform/testkit/ScriptedRandomSource.hpp"
#include "platform/testkit/SeededRandomSource.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

TEST(NumberHelpers, durationsSplitIntoFlooredComponents) {
    struct Case {
        double d;
        std::int64_t hours, hourComponent, minutes, minuteComponent, seconds, secondComponent;
        const char* text;
    };
    // Plain functions give totals, the Component ones the clock position: 3725 is 62 whole
    // minutes, with minute component 2 and second component 5. The text uses the hour component,
    // so 90000 s (25 h) prints 01:00:00. For -30, flooring gives -1 hours and -1 minutes, the
    // lower components wrap to 59 and 30, and padding puts a 0 before -1.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, "00:00:00"},
        {3599.9, 0, 0, 59, 59, 3599, 59, "00:59:59"},
        {3600, 1, 1, 60, 0, 3600, 0, "01:00:00"},
        {3725, 1, 1, 62, 2, 3725, 5, "01:02:05"},
        {36000, 10, 10, 600, 0, 36000, 0, "10:00:00"},
        {90000, 25, 1, 1500, 0, 90000, 0, "01:00:00"},
        {59.99, 0, 0, 0, 0, 59, 59, "00:00:59"},
        {-30, -1, -1, -1, 59, -30, 30, "0-1:59:30"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nk::hours(c.d), c.hours) << c.d;
        EXPECT_EQ(nk::hourComponent(c.d), c.hourComponent) << c.d;
        EXPECT_EQ(nk::minutes(c.d), c.minutes) << c.d;
        EXPECT_EQ(nk::minuteComponent(c.d), c.minuteComponent) << c.d;
        EXPECT_EQ(nk::seconds(c.d), c.seconds) << c.d;
        EXPECT_EQ(nk::secondComponent(c.d), c.secondComponent) << c.d;
        EXPECT_EQ(nk::getFormattedInterval(c.d), c.text) << c.d;
    }
}

TEST(NumberHelpers, unusableDurationsAreProgrammingErrors) {
    // 1e19 is finite but past the int64 maximum of about 9.22e18. The limit kMaxDuration itself is
    // still accepted.
    for (double d : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 1e19, -1e300}) {
        EXPECT_THROW(nk::seconds(d), pf::ProgrammingError) << d;
        EXPECT_THROW(nk::getFormattedInterval(d), pf::ProgrammingError) << d;
    }
    EXPECT_EQ(nk::seconds(nk::kMaxDuration), static_cast<std::int64_t>(nk::kMaxDuration));
}

class NKRandomTest : public pf::test::VirtualClockTest {
protected:
    void script(std::vector<std::uint32_t> values) {
        pf::RandomSource::setCurrent(std::make_shared<pf::test::ScriptedRandomSource>(std::move(values)));
    }
};

TEST_F(NKRandomTest, integerDrawsStayInsideTheClosedRange) {
    pf::RandomSource::setCurrent(std::make_shared<pf::test::SeededRandomSource>(7));
    struct Case {
        std::int64_t lower, upper;
    };
    for (const auto& c : {Case{5, 5}, Case{-3, 3}, Case{0, 1}}) {
        std::set<std::int64_t> seen;
        for (int i = 0; i < 400; ++i) {
            auto v = nk::NKRandom::within(c.lower, c.upper);
            ASSERT_GE(v, c.lower);
            ASSERT_LE(v, c.upper);
            seen.insert(v);
        }
        // The draws were already held inside the range, so the right count of distinct ones means
        // that none was missed: 7 for -3 to 3. The fixed seed keeps this repeatable.
        EXPECT_EQ(static_cast<std::int64_t>(seen.size()), c.upper - c.lower + 1);
    }
}

TEST_F(NKRandomTest, integerRangeEndsComeFromTheExtremeDraws) {
    // A draw is added to the lower bound: -3 + 6 = 3. The range 0 to 4294967294 holds 2^32 - 1
    // values, the widest accepted.
    script({0, 4294967294u, 0, 6});
    EXPECT_EQ(nk::NKRandom::within<std::int64_t>(0, 4294967294), 0);
    EXPECT_EQ(nk::NKRandom::within<std::int64_t>(0, 4294967294), 4294967294);
    EXPECT_EQ(nk::NKRandom::within<std::int64_t>(std::numeric_limits<std::int64_t>::min(),
                                                 std::numeric_limits<std::int64_t>::min() + 3),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(nk::NKRandom::within(-3, 3), 3);
}

TEST_F(NKRandomTest, tooWideIntegerRangesAreProgrammingErrors) {
    script({0});
    EXPECT_THROW(nk::NKRandom::within<std::int64_t>(0, 4294967295), pf::ProgrammingError);
    // The width of this range does not fit in int64, so a plain signed subtraction of the bounds
    // would overflow instead of showing that it is too wide.
    EXPECT_THROW(nk::NKRandom::within<std::int64_t>(std::numeric_limits<std::int64_t>::min(),
                                                    std::numeric_limits<std::int64_t>::max()),
                 pf::ProgrammingError);
    EXPECT_THROW(nk::NKRandom::within<std::int64_t>(2, 1), pf::ProgrammingError);
}

TEST_F(NKRandomTest, floatingDrawsScaleTheThirtyTwoBitDraw) {
    // A draw is divided by 4294967295, so the top draw reaches the upper bound: -1 + 4 * 1 = 3. A
    // range of zero width still takes a draw, which is why six calls need six values.
    script({0, 4294967295u, 0, 4294967295u, 2147483648u, 4294967295u});
    EXPECT_EQ(nk::NKRandom::within(2.0, 2.0), 2.0);
    EXPECT_EQ(nk::NKRandom::within(2.0, 2.0), 2.0);
    EXPECT_EQ(nk::NKRandom::within(-1.0, 3.0), -1.0);
    EXPECT_EQ(nk::NKRandom::within(-1.0, 3.0), 3.0);
    EXPECT_EQ(nk::NKRandom::within(0.0f, 1.0f), 0.5f);
    EXPECT_EQ(nk::NKRandom::within(0.0f, 1.0f), 1.0f);  // rounds up to 2^32 in single precision
}

TEST_F(NKRandomTest, generateDrawsOverZeroToOne) {
    script({0, 1, 0, 1, 0, 4294967295u});
    EXPECT_EQ(nk::NKRandom::generate<std::int64_t>(), 0);
    EXPECT_EQ(nk::NKRandom::generate<std::int64_t>(), 1);
    // For bool, a draw of 0 gives true and 1 gives false, the reverse of the usual conversion.
    EXPECT_TRUE(nk::NKRandom::generate<bool>());
    EXPECT_FALSE(nk::NKRandom::generate<bool>());
    EXPECT_EQ(nk::NKRandom::generate<double>(), 0.0);
    EXPECT_EQ(nk::NKRandom::generate<float>(), 1.0f);
}

class DispatchMainAfterTest : public pf::test::VirtualClockTest {};

TEST_F(DispatchMainAfterTest, runsAfterTheTruncatedDelay) {
    std::vector<std::string> order;
    nk::dispatchMainAfter(1.0000000005, [&] { order.push_back("late"); });
    // Queued after the longer delay but due sooner, so it runs first.
    nk::dispatchMainAfter(0.4, [&] { order.push_back("0.4"); });
    clock.advance(0.399999999);
    EXPECT_TRUE(order.empty());
    clock.advance(0.000000001);
    EXPECT_EQ(order, (std::vector<std::string>{"0.4"}));
    clock.runUntil(1.0);  // 1 000 000 000 ns: the half nanosecond was cut
    EXPECT_EQ(order, (std::vector<std::string>{"0.4", "late"}));
}

TEST_F(DispatchMainAfterTest, zeroOrNegativeDelayRunsOnALaterTurnInOrder) {
    std::vector<int> order;
    nk::dispatchMainAfter(0, [&] { order.push_back(1); });
    // A negative delay counts as zero, not as earlier: the call queued first still runs first.
    nk::dispatchMainAfter(-5, [&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    clock.runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(DispatchMainAfterTest, unusableDelaysAreProgrammingErrors) {
    // 9.3e9 s is 9.3e18 ns, past the int64 maximum of about 9.22e18. The throw leaves nothing
    // queued, as pending() shows.
    for (double d : {std::nan(""), std::numeric_limits<double>::infinity(), 9.3e9, -9.3e9}) {
        EXPECT_THROW(nk::dispatchMainAfter(d, [] {}), pf::ProgrammingError) << d;
    }
    EXPECT_EQ(clock.pending(), 0u);
}

}  // namespace
