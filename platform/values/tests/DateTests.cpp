#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/values/Date.hpp"

namespace pf {
namespace {

TEST(Date, toMillisTruncatesTowardZeroNeverRounding) {
    struct Case {
        double seconds;
        std::int64_t millis;
    };
    for (const Case& c : {
             Case{0.0, 0},
             Case{0.0009, 0},
             Case{-0.0015, -1},
             Case{1.005, 1004},  // the double nearest 1.005 times 1000 lies just below 1005
             Case{1.5, 1500},
             Case{-1.5, -1500},
             Case{1700000000.123, 1700000000123},
             Case{-86400.0, -86400000},
         }) {
        EXPECT_EQ(Date(c.seconds).toMillis(), c.millis) << c.seconds;
    }
}

TEST(Date, toMillisRefusesWhatDoesNotFitSixtyFourBits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double seconds : {inf, -inf, nan, 9223372036854776.0, 1e300, -1e16}) {
        EXPECT_FALSE(Date(seconds).toMillis()) << seconds;
    }
    // -2^63 ms is the lowest count that fits.
    EXPECT_EQ(Date(-9223372036854776.0).toMillis(), std::numeric_limits<std::int64_t>::min());
    // Just below 2^63 ms still fits.
    EXPECT_EQ(Date(9223372036854774.0).toMillis(), 9223372036854773760);
}

TEST(Date, fromMillisTakesWholeAndFractionalCounts) {
    EXPECT_EQ(Date::fromMillis(std::int64_t{1500}).timeIntervalSince1970(), 1.5);
    EXPECT_EQ(Date::fromMillis(std::int64_t{-1}).timeIntervalSince1970(), -0.001);
    EXPECT_EQ(Date::fromMillis(1500.5).timeIntervalSince1970(), 1.5005);
}

TEST(Date, aRoundTripKeepsWholeMilliseconds) {
    Date date(1234.5678);
    auto millis = date.toMillis();
    ASSERT_TRUE(millis);
    EXPECT_EQ(*millis, 1234567);
    EXPECT_EQ(Date::fromMillis(*millis), Date(1234.567));
}

TEST(Date, comparesAndMeasuresIntervals) {
    Date a(10);
    Date b = a.addingTimeInterval(2.5);
    EXPECT_LT(a, b);
    EXPECT_EQ(b.timeIntervalSince(a), 2.5);
    EXPECT_EQ(a, Date(10));
}

}  // namespace
}  // namespace pf
