// How the cost of a benchmark run over growing sizes grows with the size: judged from the time
// of one run at each size, as the exponent e of a cost in N^e, three ways:
// - fitted over every size (least squares of log time on log N): below kFittedExponent;
// - over the top span, from the size nearest to a quarter of the largest (at most 1/3.5 of it;
//   or the smallest) to the largest: below kTopExponent, so that a cost that grows faster than
//   N only at the largest sizes, behind a fixed cost at the smallest ones, fails;
// - over each step from a size to the next one at least twice as large: below kStepExponent,
//   so that a jump fails.
// A linear cost gives 1 everywhere (less where a fixed cost weighs), N^1.5 1.5 and N^2 2;
// N log N and N log² N give more the smaller the sizes: from 250 to 4,000, N log N 1.15 and
// N log² N 1.29; from 1,000 to 64,000, 1.11 and 1.23; from 2^18 to 2^24, 1.07 and 1.14.
//
// What passes and what fails, over the sizes the benchmarks use (from 250 to 64,000 elements,
// 8 to 4,096 frames or scans, 2^18 to 2^24 pixels), as growth_check shows on made-up timings:
// - passes: a linear cost; behind a fixed cost; with each run's CPU time a quarter more or a
//   fifth less than the last; half as much again at the largest size only (the caches it
//   outgrows); N log N from N = 250 on.
// - fails: N^1.5 and every steeper power, also behind a fixed cost that the steep term equals
//   only at the largest size, and with noise in its favour; N log² N over the sizes that start
//   at 16 or less (frames, scans).
// - not caught: N log² N over the sizes of elements and pixels, where it grows as N^1.14 to
//   N^1.29. A hash look-up whose table outgrows the caches grows as much on a quiet machine
//   (N^1.2 fitted), and more beside memory-heavy neighbours, so no bound on CPU time can fail
//   the one and pass the other.
// - a step past a cache: a cost that jumps at one step, or at a few, then grows linearly
//   again over at least a fourfold span up to the largest size (a copy or a scan whose bytes
//   outgrow a cache: 3 to 7 times slower a byte past it) is judged with those steps taken as
//   linear, when each of them grows faster than kStepExponent and together they cost at most
//   kCacheSteps times more than linear. Such a jump at the last step, with no sizes past it to
//   show the order, is no cache step: it fails, as a cost growing faster than N there does.
//   A cost in N^1.5 or more grows as much at every step, and fails with or without this.
// Each benchmark runs over its sizes twice and is judged on the fastest time of each size
// (judgeSweeps); one that fails runs over them again, up to three more times, and is judged
// again after each, failing only when every judgement fails. A linear cost then passes
// whatever share of its sizes the load stretches in each run, even to twice, as long as each
// size runs once with no neighbour in its way; a cost in N^1.5 or N^2 still fails.
//
// One size alone (a run filtered to it) is not judged; no size, or a time that is not above
// zero, fails, and so does a size that took less than a quarter of a smaller size's time: such a
// run did no work (it found its result kept from before), and its time is no measure of a cost.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr double kFittedExponent = 1.3;
constexpr double kTopExponent = 1.45;
constexpr double kStepExponent = 1.75;
// A time below this share of a smaller size's time is a run that did no work.
constexpr double kLeastShareOfSmallerSize = 0.25;
// Steps past a cache: together at most this many times slower than linear, and followed by a
// tail of sizes that spans at least kTailSpan times the size and grows below kTailExponent
// from its first size to its last.
constexpr double kCacheSteps = 8;
constexpr double kTailExponent = 1.3;
constexpr double kTailSpan = 4;

struct GrowthVerdict {
    bool linear = true;
    // True when there was nothing to compare: a run filtered to one size is not judged.
    bool skipped = false;
    // The exponents found and the bounds, as one line ends ("N^1.02 fitted over N = 625 to
    // 40000 (at most 1.3), ...").
    std::string explanation;
};

namespace growth_detail {

inline double exponentBetween(std::int64_t smallN, double smallTime, std::int64_t largeN, double largeTime) {
    return std::log(largeTime / smallTime) /
           std::log(static_cast<double>(largeN) / static_cast<double>(smallN));
}

// The three exponents of a cost over its sizes (two sizes at least, each time above zero).
struct Exponents {
    double fitted = 0;
    std::int64_t smallest = 0;
    std::int64_t largest = 0;
    double top = 0;
    std::int64_t topFrom = 0;
    double worstStep = -HUGE_VAL;
    std::int64_t worstFrom = 0;
    std::int64_t worstTo = 0;

    bool within() const {
        return fitted < kFittedExponent && top < kTopExponent && worstStep < kStepExponent;
    }

    std::string describe() const {
        char text[300];
        std::snprintf(text, sizeof text,
                      "CPU time in N^%.2f fitted over N = %lld to %lld (below %.2f), N^%.2f from N = %lld to "
                      "%lld (below %.2f), at most N^%.2f from a size to the next at least twice as large (N "
                      "= %lld to %lld; below %.2f)",
                      fitted, static_cast<long long>(smallest), static_cast<long long>(largest),
                      kFittedExponent, top, static_cast<long long>(topFrom), static_cast<long long>(largest),
                      kTopExponent, worstStep, static_cast<long long>(worstFrom),
                      static_cast<long long>(worstTo), kStepExponent);
        return text;
    }
};

inline Exponents exponentsOf(const std::map<std::int64_t, double>& timeBySize) {
    Exponents found;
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
    found.fitted = covariance / variance;
    found.smallest = timeBySize.begin()->first;

    const auto& [largest, largestTime] = *timeBySize.rbegin();
    found.largest = largest;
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
    found.top = exponentBetween(top->first, top->second, largest, largestTime);
    found.topFrom = top->first;

    for (auto it = timeBySize.begin(); it != timeBySize.end(); ++it) {
        // The next size at least twice as large: over a closer one, the noise of two runs
        // weighs more than the growth.
        const auto next = timeBySize.lower_bound(2 * it->first);
        if (next == timeBySize.end()) {
            break;
        }
        const double step = exponentBetween(it->first, it->second, next->first, next->second);
        if (step > found.worstStep) {
            found.worstStep = step;
            found.worstFrom = it->first;
            found.worstTo = next->first;
        }
    }
    return found;
}

// The timings with their steps past a cache taken as linear, and a line that names them.
struct CacheSteps {
    std::map<std::int64_t, double> times;
    std::string description;
};

// Steps past a cache: from one size to the next, steps that grow faster than kStepExponent,
// followed by a tail that grows slower than kTailExponent over at least kTailSpan times the
// size up to the largest, and that together cost at most kCacheSteps times more than linear.
// None when the timings show no such steps: a steep step with no such tail past it, or too
// large a jump, is no cache's.
inline std::optional<CacheSteps> cacheSteps(const std::map<std::int64_t, double>& timeBySize) {
    const std::vector<std::pair<std::int64_t, double>> sizes(timeBySize.begin(), timeBySize.end());
    // The place of the size each steep step goes to; the last of them starts the tail.
    std::vector<std::size_t> steepTo;
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        if (exponentBetween(sizes[i - 1].first, sizes[i - 1].second, sizes[i].first, sizes[i].second) >
            kStepExponent) {
            steepTo.push_back(i);
        }
    }
    if (steepTo.empty()) {
        return std::nullopt;
    }
    const auto& [tailFrom, tailFromTime] = sizes[steepTo.back()];
    const auto& [largest, largestTime] = sizes.back();
    if (static_cast<double>(largest) < kTailSpan * static_cast<double>(tailFrom) ||
        !(exponentBetween(tailFrom, tailFromTime, largest, largestTime) < kTailExponent)) {
        return std::nullopt;
    }
    CacheSteps cache;
    double excess = 1;
    std::size_t next = 0;
    std::string steps;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (next < steepTo.size() && steepTo[next] == i) {
            const auto& [fromN, fromTime] = sizes[i - 1];
            const double stepExcess = (sizes[i].second / fromTime) /
                                      (static_cast<double>(sizes[i].first) / static_cast<double>(fromN));
            excess *= stepExcess;
            char text[120];
            std::snprintf(text, sizeof text, "%s%.1fx from N = %lld to %lld", steps.empty() ? "" : ", ",
                          stepExcess, static_cast<long long>(fromN), static_cast<long long>(sizes[i].first));
            steps += text;
            ++next;
        }
        cache.times[sizes[i].first] = sizes[i].second / excess;
    }
    if (excess > kCacheSteps) {
        return std::nullopt;
    }
    char text[100];
    std::snprintf(text, sizeof text, ", then N^%.2f up to N = %lld (below %.2f)",
                  exponentBetween(tailFrom, tailFromTime, largest, largestTime),
                  static_cast<long long>(largest), kTailExponent);
    cache.description = "judged with its steps past a cache taken as linear (" + steps + text + ")";
    return cache;
}

}  // namespace growth_detail

// Keeps in `fastest` the fastest time of each size of `fastest` and `sweep`.
inline void keepFastest(std::map<std::int64_t, double>& fastest,
                        const std::map<std::int64_t, double>& sweep) {
    for (const auto& [n, time] : sweep) {
        auto [it, added] = fastest.emplace(n, time);
        if (!added && time < it->second) {
            it->second = time;
        }
    }
}

// Judges `timeBySize` (size → time of one run, in any unit; each time above zero). One size
// alone (a run filtered to it) is skipped; none at all fails.
inline GrowthVerdict judgeGrowth(const std::map<std::int64_t, double>& timeBySize) {
    GrowthVerdict verdict;
    if (timeBySize.empty()) {
        verdict.linear = false;
        verdict.explanation = "FAILED, no size measured";
        return verdict;
    }
    if (timeBySize.size() == 1) {
        verdict.skipped = true;
        verdict.explanation =
            "not judged, measured at one size only (N = " + std::to_string(timeBySize.begin()->first) + ")";
        return verdict;
    }
    for (const auto& [n, time] : timeBySize) {
        if (n <= 0 || !(time > 0) || !std::isfinite(time)) {
            verdict.linear = false;
            verdict.explanation = "FAILED, no time measured at N = " + std::to_string(n);
            return verdict;
        }
    }
    // A size that took less than a quarter of a smaller size's time did not do its work (a run
    // that found its result kept from before): no cost grows that way, and no exponent is
    // worked out from such a time, which would turn any growth into a steep one or hide it.
    double slowest = 0;
    std::int64_t slowestN = 0;
    for (const auto& [n, time] : timeBySize) {
        if (time < slowest * kLeastShareOfSmallerSize) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "FAILED, a run did no work: N = %lld took %.3g, less than a quarter of the %.3g "
                          "of N = %lld",
                          static_cast<long long>(n), time, slowest, static_cast<long long>(slowestN));
            verdict.linear = false;
            verdict.explanation = text;
            return verdict;
        }
        if (time > slowest) {
            slowest = time;
            slowestN = n;
        }
    }
    const growth_detail::Exponents found = growth_detail::exponentsOf(timeBySize);
    if (found.within()) {
        verdict.explanation = found.describe() + ": linear";
        return verdict;
    }
    if (const auto cache = growth_detail::cacheSteps(timeBySize)) {
        const growth_detail::Exponents adjusted = growth_detail::exponentsOf(cache->times);
        if (adjusted.within()) {
            verdict.explanation = adjusted.describe() + ", " + cache->description + ": linear";
            return verdict;
        }
    }
    verdict.linear = false;
    verdict.explanation = found.describe() + ": FAILED, grows faster than N";
    return verdict;
}

// Judges one benchmark over growing sizes from its sweeps, each a run over every size: the
// fastest time of each size over the first two sweeps (or the one there is), then, while that
// fails, over each further sweep too. The benchmark passes at the first of these judgements
// that passes: the load of a shared machine only adds CPU time, to some sizes in one sweep and
// to others in the next, so the fastest times come nearer the cost itself with each sweep,
// while a cost that grows faster than N stays in them. (No sweep is judged alone where there
// are two: load on some sizes of one sweep can flatten a steep cost as well as steepen a flat
// one.)
inline GrowthVerdict judgeSweeps(const std::vector<std::map<std::int64_t, double>>& sweeps) {
    std::map<std::int64_t, double> fastest;
    GrowthVerdict verdict = judgeGrowth(fastest);
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
        keepFastest(fastest, sweeps[i]);
        if (i == 0 && sweeps.size() > 1) {
            continue;
        }
        verdict = judgeGrowth(fastest);
        if (i > 0) {
            verdict.explanation =
                "fastest of " + std::to_string(i + 1) + " runs of each size, " + verdict.explanation;
        }
        if (verdict.linear) {
            break;
        }
    }
    return verdict;
}

}  // namespace bench
