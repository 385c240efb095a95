// How the cost of a benchmark run over growing sizes grows with the size: judged from the time
// of one run at each size, as the exponent e of a cost in N^e, three ways:
// - fitted over every size (least squares of log time on log N): at most kFittedExponent;
// - over the top span, from the size nearest to a quarter of the largest (at most 1/3.5 of it;
//   or the smallest) to the largest: at most kTopExponent, so that a cost that grows faster than N only at
//   the largest sizes, behind a fixed cost at the smallest ones, fails;
// - over each step from a size to the next one at least twice as large: at most kStepExponent,
//   so that a jump fails.
// A linear cost gives 1 everywhere (less where a fixed cost weighs), N log N about 1.1, N^1.5
// 1.5 and N^2 2. The bounds leave room for a loaded machine, where one run of a size may take
// a quarter more or less CPU time than another, and for the caches that the largest sizes
// outgrow; a cost in N^1.5 or worse fails at least one of them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>

namespace bench {

constexpr double kFittedExponent = 1.3;
constexpr double kTopExponent = 1.45;
constexpr double kStepExponent = 1.75;

struct GrowthVerdict {
    bool linear = true;
    // The exponents found and the bounds, as one line ends ("N^1.02 fitted over N = 625 to
    // 40000 (at most 1.3), ...").
    std::string explanation;
};

namespace growth_detail {

inline double exponentBetween(std::int64_t smallN, double smallTime, std::int64_t largeN, double largeTime) {
    return std::log(largeTime / smallTime) /
           std::log(static_cast<double>(largeN) / static_cast<double>(smallN));
}

}  // namespace growth_detail

// Judges `timeBySize` (size → time of one run, in any unit; at least two sizes, each time above
// zero).
inline GrowthVerdict judgeGrowth(const std::map<std::int64_t, double>& timeBySize) {
    using growth_detail::exponentBetween;
    GrowthVerdict verdict;
    if (timeBySize.size() < 2) {
        verdict.linear = false;
        verdict.explanation = "FAILED, fewer than two sizes to compare";
        return verdict;
    }
    for (const auto& [n, time] : timeBySize) {
        if (n <= 0 || !(time > 0) || !std::isfinite(time)) {
            verdict.linear = false;
            verdict.explanation = "FAILED, no time measured at N = " + std::to_string(n);
            return verdict;
        }
    }
    // Least squares of log time on log N.
    double meanX = 0;
    double meanY = 0;
    for (const auto& [n, time] : timeBySize) {
        meanX += std::log(static_cast<double>(n));
        meanY += std::log(time);
    }
    const auto count = static_cast<double>(timeBySize.size());
    meanX /= count;
    meanY /= count;
    double covariance = 0;
    double variance = 0;
    for (const auto& [n, time] : timeBySize) {
        const double dx = std::log(static_cast<double>(n)) - meanX;
        covariance += dx * (std::log(time) - meanY);
        variance += dx * dx;
    }
    const double fitted = covariance / variance;

    const auto& [largest, largestTime] = *timeBySize.rbegin();
    // The top span starts at the size nearest to a quarter of the largest, among those at most
    // 1/3.5 of it (a narrower span lets the noise of two runs weigh more), or at the smallest.
    auto top = timeBySize.begin();
    double nearest = HUGE_VAL;
    for (auto it = timeBySize.begin(); it != timeBySize.end(); ++it) {
        const double ratio = static_cast<double>(largest) / static_cast<double>(it->first);
        if (ratio >= 3.5 && std::abs(std::log(ratio / 4)) < nearest) {
            nearest = std::abs(std::log(ratio / 4));
            top = it;
        }
    }
    const double topExponent = exponentBetween(top->first, top->second, largest, largestTime);

    double worstStep = -HUGE_VAL;
    std::int64_t worstFrom = 0;
    std::int64_t worstTo = 0;
    for (auto it = timeBySize.begin(); it != timeBySize.end(); ++it) {
        // The next size at least twice as large: over a closer one, the noise of two runs
        // weighs more than the growth.
        const auto next = timeBySize.lower_bound(2 * it->first);
        if (next == timeBySize.end()) {
            break;
        }
        const double step = exponentBetween(it->first, it->second, next->first, next->second);
        if (step > worstStep) {
            worstStep = step;
            worstFrom = it->first;
            worstTo = next->first;
        }
    }

    verdict.linear = fitted < kFittedExponent && topExponent < kTopExponent && worstStep < kStepExponent;
    char text[300];
    std::snprintf(
        text, sizeof text,
        "CPU time in N^%.2f fitted over N = %lld to %lld (below %.2f), N^%.2f from N = %lld to %lld "
        "(below %.2f), at most N^%.2f from a size to the next at least twice as large (N = %lld to %lld; "
        "below %.2f): %s",
        fitted, static_cast<long long>(timeBySize.begin()->first), static_cast<long long>(largest),
        kFittedExponent, topExponent, static_cast<long long>(top->first), static_cast<long long>(largest),
        kTopExponent, worstStep, static_cast<long long>(worstFrom), static_cast<long long>(worstTo),
        kStepExponent, verdict.linear ? "linear" : "FAILED, grows faster than N");
    verdict.explanation = text;
    return verdict;
}

}  // namespace bench
