#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "DORavuZuzodad/rows/SuiteUntil.hpp"

namespace {

TEST(SuiteUntil, yieldsEveryStepThatStaysAStepShortOfTheEnd) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kQuarter = std::int64_t{1} << 61;
    struct Case {
        std::int64_t end;
        std::int64_t step;
        std::size_t count;
        std::int64_t last;  // ignored when count is 0
    };
    const Case cases[] = {
        {60, 1, 60, 59},
        {1000, 100, 10, 900},
        {999, 100, 9, 800},
        {1001, 100, 10, 900},
        {1, 1, 1, 0},
        {100, 100, 1, 0},
        {99, 100, 0, 0},
        {0, 1, 0, 0},
        {-5, 1, 0, 0},
        {kMin, 1, 0, 0},
        {kMin, kMax, 0, 0},
        // The last value may come close to the largest integer without the sum overflowing.
        {kMax, kQuarter, 3, 2 * kQuarter},
        {kMax, kMax, 1, 0},
        // A step that would never reach the end gives nothing rather than running forever.
        {10, 0, 0, 0},
        {10, -1, 0, 0},
        {-10, -1, 0, 0},
    };
    for (const auto& c : cases) {
        const auto values = nfb::suiteUntil(c.end, c.step);
        ASSERT_EQ(values.size(), c.count) << c.end << " step " << c.step;
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[i], static_cast<std::int64_t>(i) * c.step) << c.end << " step " << c.step;
        }
        if (c.count > 0) {
            EXPECT_EQ(values.back(), c.last);
        }
    }
}

TEST(SuiteUntil, stepsByOneByDefault) {
    EXPECT_EQ(nfb::suiteUntil(3), (std::vector<std::int64_t>{0, 1, 2}));
}

}  // namespace
