// Checks judgeGrowth and judgeSweeps on made-up timings of known shapes over the sizes the
// benchmarks use. In one run: linear costs pass, with noise, fixed costs, N log N and a cache
// that the largest size outgrows; N log² N fails from small sizes, and so do costs in N^1.5 or worse, also
// behind a fixed cost at the smallest sizes and with noise in their favour. Over runs measured
// again: a linear cost passes however its sizes are stretched by the load, as long as each size
// runs unstretched once; N^1.5 and N^2 (and N log² N from small sizes) fail when every run is
// stretched somewhere. A linear copy whose bytes outgrow a cache (or two) at one step passes where
// sizes go on fourfold past the jump; the same jump at the last step fails, and so do steeper
// costs and larger jumps beside it.
// Sizes measured once are not judged, and a size far faster than a smaller one (a run that did no
// work) fails. Exits 1, naming the cases judged wrongly, when any is.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/common/Growth.hpp"

namespace {

struct Shape {
    std::string name;
    std::function<double(double n, std::size_t place, std::size_t count)> time;
    bool linear;
    // Whether the judgement is held to `linear` over these sizes (smallest, largest): N log N
    // passes from N = 250 on; N log² N fails over sizes from 16 or less, where log² N grows fast
    // enough to tell from the caches.
    std::function<bool(double smallest, double largest)> holds = [](double, double) { return true; };
};

// One run's CPU time a quarter more, then a fifth less, in turn: a loaded machine.
double noise(std::size_t place) {
    return place % 2 == 0 ? 1.25 : 0.8;
}

// "N = 625 to 40000".
std::string spanOf(const std::vector<std::int64_t>& sizes) {
    return "N = " + std::to_string(sizes.front()) + " to " + std::to_string(sizes.back());
}

// Prints a case's verdict, marked wrong unless it is `linear`; returns 1 when it is wrong.
int judgedWrongly(const bench::GrowthVerdict& verdict, bool linear, const std::string& name) {
    const bool right = verdict.linear == linear;
    std::printf("%s %s: %s\n", right ? "ok:   " : "WRONG:", name.c_str(), verdict.explanation.c_str());
    return right ? 0 : 1;
}

std::map<std::int64_t, double> timings(const Shape& shape, const std::vector<std::int64_t>& sizes) {
    std::map<std::int64_t, double> times;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        times[sizes[i]] = shape.time(static_cast<double>(sizes[i]), i, sizes.size());
    }
    return times;
}

}  // namespace

int main() {
    // The fixed cost that a quadratic term equals only at the largest size: per element, the
    // smallest and the largest size cost the same. Set for each set of sizes.
    double hiddenFixed = 0;
    // The smallest size past a cache, for the copies that outgrow one. Set for each set of sizes.
    double cacheFrom = HUGE_VAL;
    const std::vector<Shape> shapes = {
        {"linear", [](double n, std::size_t, std::size_t) { return n; }, true},
        {"linear on a loaded machine", [](double n, std::size_t i, std::size_t) { return n * noise(i); },
         true},
        {"linear after a fixed cost", [](double n, std::size_t, std::size_t) { return 1e6 + n; }, true},
        {"constant", [](double, std::size_t i, std::size_t) { return 5 * noise(i); }, true},
        {"N log N", [](double n, std::size_t, std::size_t) { return n * std::log(n); }, true,
         [](double smallest, double) { return smallest >= 250; }},
        {"linear, half as fast again at the largest size (caches)",
         [](double n, std::size_t i, std::size_t count) { return i + 1 == count ? 1.5 * n : n; }, true},
        {"N log² N", [](double n, std::size_t, std::size_t) { return n * std::log(n) * std::log(n); }, false,
         [](double smallest, double) { return smallest <= 16; }},
        {"N^1.5", [](double n, std::size_t, std::size_t) { return std::pow(n, 1.5); }, false},
        {"N^1.5, the noise in its favour",
         [](double n, std::size_t i, std::size_t count) {
             return std::pow(n, 1.5) *
                    (1.25 - 0.45 * static_cast<double>(i) / static_cast<double>(count - 1));
         },
         false},
        {"N^2 behind a fixed cost", [&](double n, std::size_t, std::size_t) { return hiddenFixed + n * n; },
         false},
        {"N^2 behind a fixed cost, on a loaded machine",
         [&](double n, std::size_t i, std::size_t) { return (hiddenFixed + n * n) * noise(i); }, false},
        {"N^2", [](double n, std::size_t, std::size_t) { return n * n; }, false},
    };
    // The sizes the benchmarks run over, as Google Benchmark makes them from their ranges.
    const std::vector<std::vector<std::int64_t>> sizeSets = {
        {625, 1250, 2500, 5000, 10'000, 20'000},
        {625, 2500, 10'000, 40'000},
        {250, 1000, 4000},
        // Range(625, 40'000) with a multiplier of 4: a first step of 1.6 only.
        {625, 1024, 4096, 16'384, 40'000},
        {1000, 4000, 16'000, 64'000},
        {8, 16, 64, 256, 512},
        {16, 64, 256, 1024, 4096},
        {262'144, 1'048'576, 4'194'304, 16'777'216},
    };
    int wrong = 0;
    for (const auto& sizes : sizeSets) {
        hiddenFixed = static_cast<double>(sizes.front()) * static_cast<double>(sizes.back());
        for (const Shape& shape : shapes) {
            if (!shape.holds(static_cast<double>(sizes.front()), static_cast<double>(sizes.back()))) {
                continue;
            }
            wrong += judgedWrongly(bench::judgeGrowth(timings(shape, sizes)), shape.linear,
                                   shape.name + ", " + spanOf(sizes));
        }
    }
    // A copy or a scan whose bytes outgrow a cache: 3 to 7 times slower a byte past it, at one
    // step or at two (one cache, then the next), then linear again up to the largest size. The
    // jump falls at the last step that leaves a fourfold span of sizes past it. Costs that grow
    // faster than N, or a jump that no cache explains, still fail beside such a jump, and so does
    // a jump at the last step, where no size past it shows the order.
    struct CacheCase {
        std::string name;
        // Size → CPU time, given the place of the jump and the size there.
        std::function<double(double n, std::size_t place, std::size_t jump)> time;
        bool linear;
        bool lastStep = false;  // the jump at the last step instead
        bool twoSteps = false;  // held only where there is a size before the jump's
    };
    auto jumped = [](double n, std::size_t place, std::size_t jump, double factor) {
        return place >= jump ? factor * n : n;
    };
    const std::vector<CacheCase> cacheCases = {
        {"linear copy, 3 times slower past a cache",
         [&](double n, std::size_t i, std::size_t j) { return jumped(n, i, j, 3); }, true},
        {"linear copy, 5 times slower past a cache",
         [&](double n, std::size_t i, std::size_t j) { return jumped(n, i, j, 5); }, true},
        {"linear copy, 7 times slower past a cache",
         [&](double n, std::size_t i, std::size_t j) { return jumped(n, i, j, 7); }, true},
        {"linear copy past two caches, twice then 3 times slower",
         [&](double n, std::size_t i, std::size_t j) { return jumped(jumped(n, i, j - 1, 2), i, j, 3); },
         true, false, true},
        {"linear copy, 7 times slower past a cache at the last step",
         [&](double n, std::size_t i, std::size_t j) { return jumped(n, i, j, 7); }, false, true},
        {"linear, 20 times slower at one step",
         [&](double n, std::size_t i, std::size_t j) { return jumped(n, i, j, 20); }, false},
        {"N^1.5, 5 times slower past a cache",
         [&](double n, std::size_t i, std::size_t j) { return jumped(std::pow(n, 1.5), i, j, 5); }, false},
        {"N^2, 3 times slower past a cache",
         [&](double n, std::size_t i, std::size_t j) { return jumped(n * n, i, j, 3); }, false},
        {"N^2 behind a fixed cost, 3 times slower past a cache",
         [&](double n, std::size_t i, std::size_t j) { return jumped(hiddenFixed + n * n, i, j, 3); }, false},
    };
    for (const auto& sizes : sizeSets) {
        hiddenFixed = static_cast<double>(sizes.front()) * static_cast<double>(sizes.back());
        // The last place that leaves a fourfold span past it.
        std::size_t jump = 0;
        for (std::size_t i = 1; i < sizes.size(); ++i) {
            if (sizes.back() >= 4 * sizes[i]) {
                jump = i;
            }
        }
        for (const CacheCase& cacheCase : cacheCases) {
            const std::size_t at = cacheCase.lastStep ? sizes.size() - 1 : jump;
            if (at == 0 || (cacheCase.twoSteps && at < 2)) {
                continue;
            }
            std::map<std::int64_t, double> times;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                times[sizes[i]] = cacheCase.time(static_cast<double>(sizes[i]), i, at);
            }
            wrong += judgedWrongly(
                bench::judgeGrowth(times), cacheCase.linear,
                cacheCase.name + ", " + spanOf(sizes) + ", the jump to N = " + std::to_string(sizes[at]));
        }
    }
    // The timings of the as-you-type formatter's refusal of a pasted text that was copied back:
    // 135 ns at 16,384 characters and 965 ns at 40,000, where the copy outgrew a cache. No size
    // past the jump shows its order, and the judgement cannot tell it from a steep cost.
    {
        const std::map<std::int64_t, double> copied = {
            {625, 22}, {1024, 27}, {4096, 60}, {16'384, 135}, {40'000, 965}};
        wrong += judgedWrongly(bench::judgeGrowth(copied), false, "a copy past a cache at the last size");
    }
    // Runs measured again: in run s, each size whose place is s modulo 3 takes `stretch` times
    // its CPU time (a neighbour on the same cores), so that every size runs unstretched in two
    // of the three runs, and no run is free of load.
    struct Sweeps {
        std::string name;
        std::function<double(double n)> cost;
        double stretch;
        bool linear;
        double smallestHeld = HUGE_VAL;  // judged over sizes from this one or less only
    };
    const std::vector<Sweeps> sweepCases = {
        {"linear, every run stretched at some sizes by half again", [](double n) { return n; }, 1.5, true},
        {"linear, every run stretched at some sizes to twice", [](double n) { return n; }, 2.0, true},
        {"linear after a fixed cost, every run stretched to twice", [](double n) { return 2e5 + n; }, 2.0,
         true},
        {"linear copy, 5 times slower past a cache, every run stretched at some sizes to twice",
         [&](double n) { return n >= cacheFrom ? 5 * n : n; }, 2.0, true},
        {"N log² N, every run stretched by a quarter", [](double n) { return n * std::log(n) * std::log(n); },
         1.25, false, 16},
        {"N^2 behind a fixed cost, every run stretched by a quarter",
         [&](double n) { return hiddenFixed + n * n; }, 1.25, false},
        {"N^1.5, every run stretched by half again", [](double n) { return std::pow(n, 1.5); }, 1.5, false},
        {"N^2, every run stretched to twice", [](double n) { return n * n; }, 2.0, false},
    };
    for (const auto& sizes : sizeSets) {
        hiddenFixed = static_cast<double>(sizes.front()) * static_cast<double>(sizes.back());
        // The cache outgrown at the last size that leaves a fourfold span past it.
        cacheFrom = HUGE_VAL;
        for (std::size_t i = 1; i < sizes.size(); ++i) {
            if (sizes.back() >= 4 * sizes[i]) {
                cacheFrom = static_cast<double>(sizes[i]);
            }
        }
        for (const Sweeps& sweepCase : sweepCases) {
            if (static_cast<double>(sizes.front()) > sweepCase.smallestHeld) {
                continue;
            }
            std::vector<std::map<std::int64_t, double>> sweeps(3);
            for (std::size_t run = 0; run < sweeps.size(); ++run) {
                for (std::size_t i = 0; i < sizes.size(); ++i) {
                    const double n = static_cast<double>(sizes[i]);
                    sweeps[run][sizes[i]] = sweepCase.cost(n) * (i % 3 == run ? sweepCase.stretch : 1.0);
                }
            }
            wrong += judgedWrongly(bench::judgeSweeps(sweeps), sweepCase.linear,
                                   sweepCase.name + ", 3 runs, " + spanOf(sizes));
        }
    }

    struct Edge {
        std::map<std::int64_t, double> times;
        bool linear;
        bool skipped;
    };
    const std::vector<Edge> edges = {
        {{{100, 1.0}}, true, true},  // a run filtered to one size
        {{}, false, false},
        {{{100, 1.0}, {200, 0.0}}, false, false},
        {{{100, 1.0}, {200, std::nan("")}}, false, false},
    };
    for (const Edge& edge : edges) {
        const bench::GrowthVerdict verdict = bench::judgeSweeps({edge.times});
        const bool right = verdict.linear == edge.linear && verdict.skipped == edge.skipped;
        wrong += right ? 0 : 1;
        std::printf("%s %zu size(s): %s\n", right ? "ok:   " : "WRONG:", edge.times.size(),
                    verdict.explanation.c_str());
    }
    // A run that did no work (a timed commit that found its layout kept) gives a time far below
    // a smaller size's: the judgement says so instead of working out an exponent from it, in one
    // run or in any of the runs measured again, whose fastest times are judged.
    struct NoWork {
        std::string name;
        std::vector<std::map<std::int64_t, double>> sweeps;
    };
    const std::map<std::int64_t, double> typed = {{1000, 3.5}, {4000, 13.9}, {16'000, 53.7}, {64'000, 219}};
    auto withNoWork = [](std::map<std::int64_t, double> times, std::int64_t n, double time) {
        times[n] = time;
        return times;
    };
    const std::vector<NoWork> noWork = {
        {"one run, no work at N = 16000", {withNoWork(typed, 16'000, 0.4)}},
        // The first two runs stretched at the largest size by a neighbour, so that it is measured
        // again.
        {"4 runs, no work at N = 16000 in the third",
         {withNoWork(typed, 64'000, 550), withNoWork(typed, 64'000, 550), withNoWork(typed, 16'000, 0.4),
          typed}},
        {"2 runs, no work at the largest size", {typed, withNoWork(typed, 64'000, 1.0)}},
    };
    for (const NoWork& noWorkCase : noWork) {
        const bench::GrowthVerdict verdict = bench::judgeSweeps(noWorkCase.sweeps);
        const bool right = !verdict.linear && verdict.explanation.find("did no work") != std::string::npos;
        wrong += right ? 0 : 1;
        std::printf("%s %s: %s\n", right ? "ok:   " : "WRONG:", noWorkCase.name.c_str(),
                    verdict.explanation.c_str());
    }
    std::printf("growth check: %d case(s) judged wrongly\n", wrong);
    return wrong == 0 ? 0 : 1;
}
