// Console reporter that, after the usual table, holds every benchmark run over growing sizes
// (one that calls SetComplexityN) to a cost in proportion to its size. For each such benchmark
// it compares the time per element at its largest size with that at its smallest: the growth
// may be at most the square root of the ratio of the two sizes (5.7 from 625 to 20,000, 8 from
// 625 to 40,000), so that a cost in N^1.5 or worse fails, while a linear cost, 1 in theory, has
// room for noise and for the caches that the largest sizes outgrow. A cost in N squared grows
// as the sizes do (32 from 625 to 20,000). A program returns linear() as its exit status.
//
// The times compared are CPU times: on a machine shared with other work, a run's wall time
// stretches with the load, its CPU time far less. With repetitions, the fastest run of each
// size counts.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

class LinearReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.complexity_n <= 0 ||
                run.iterations == 0) {
                continue;
            }
            const double perElement = run.GetAdjustedCPUTime() / static_cast<double>(run.complexity_n);
            auto& sizes = m_perElement[run.run_name.function_name];
            auto [it, added] = sizes.emplace(run.complexity_n, perElement);
            if (!added) {
                it->second = std::min(it->second, perElement);
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, sizes] : m_perElement) {
            if (sizes.size() < 2) {
                continue;
            }
            const auto& [smallest, smallTime] = *sizes.begin();
            const auto& [largest, largeTime] = *sizes.rbegin();
            const double growth = smallTime > 0 ? largeTime / smallTime : 0;
            const double allowed = std::sqrt(static_cast<double>(largest) / static_cast<double>(smallest));
            const bool linear = growth <= allowed;
            m_linear = m_linear && linear;
            std::printf("%s: CPU time per element at N = %lld / at N = %lld = %.2f (at most %.2f: %s)\n",
                        name.c_str(), static_cast<long long>(largest), static_cast<long long>(smallest),
                        growth, allowed, linear ? "linear" : "FAILED, grows faster than N");
        }
    }

    // False when a benchmark over growing sizes grew faster than its size allows.
    bool linear() const { return m_linear; }

private:
    // Per benchmark: size → CPU time per element.
    std::map<std::string, std::map<std::int64_t, double>> m_perElement;
    bool m_linear = true;
};

}  // namespace bench
