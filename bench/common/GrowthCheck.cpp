// Checks judgeGrowth on made-up timings of known shapes over the sizes the benchmarks use:
// linear costs pass, with noise, fixed costs, N log N and a cache that the largest size
// outgrows; costs in N^1.5 or worse fail, also behind a fixed cost at the smallest sizes and
// with noise in their favour. Exits 1, naming the cases judged wrongly, when any is.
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
};

// One run's CPU time a quarter more, then a fifth less, in turn: a loaded machine.
double noise(std::size_t place) {
    return place % 2 == 0 ? 1.25 : 0.8;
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
    const std::vector<Shape> shapes = {
        {"linear", [](double n, std::size_t, std::size_t) { return n; }, true},
        {"linear on a loaded machine", [](double n, std::size_t i, std::size_t) { return n * noise(i); },
         true},
        {"linear after a fixed cost", [](double n, std::size_t, std::size_t) { return 1e6 + n; }, true},
        {"constant", [](double, std::size_t i, std::size_t) { return 5 * noise(i); }, true},
        {"N log N", [](double n, std::size_t, std::size_t) { return n * std::log(n); }, true},
        {"linear, half as fast again at the largest size (caches)",
         [](double n, std::size_t i, std::size_t count) { return i + 1 == count ? 1.5 * n : n; }, true},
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
    const std::vector<std::vector<std::int64_t>> sizeSets = {
        {625, 1250, 2500, 5000, 10'000, 20'000},
        {625, 2500, 10'000, 40'000},
        {250, 1000, 4000},
        // As Range(625, 40'000) with a multiplier of 4 makes them: a first step of 1.6 only.
        {625, 1024, 4096, 16'384, 40'000},
    };
    int wrong = 0;
    for (const auto& sizes : sizeSets) {
        hiddenFixed = static_cast<double>(sizes.front()) * static_cast<double>(sizes.back());
        for (const Shape& shape : shapes) {
            const bench::GrowthVerdict verdict = bench::judgeGrowth(timings(shape, sizes));
            const bool right = verdict.linear == shape.linear;
            wrong += right ? 0 : 1;
            std::printf("%s %s, N = %lld to %lld: %s\n", right ? "ok:   " : "WRONG:", shape.name.c_str(),
                        static_cast<long long>(sizes.front()), static_cast<long long>(sizes.back()),
                        verdict.explanation.c_str());
        }
    }
    for (const auto& times :
         std::vector<std::map<std::int64_t, double>>{{{100, 1.0}}, {{100, 1.0}, {200, 0.0}}}) {
        const bool right = !bench::judgeGrowth(times).linear;
        wrong += right ? 0 : 1;
        std::printf("%s %s\n", right ? "ok:   " : "WRONG:", bench::judgeGrowth(times).explanation.c_str());
    }
    std::printf("growth check: %d case(s) judged wrongly\n", wrong);
    return wrong == 0 ? 0 : 1;
}
