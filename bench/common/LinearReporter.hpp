// Console reporter that, after the usual table, holds every benchmark run over growing sizes
// (one that calls SetComplexityN) to a cost in proportion to its size, as judgeGrowth judges
// it (bench/common/Growth.hpp): fitted over every size, over the largest sizes and from each
// size to the next, a cost in N^1.5 or worse fails. A benchmark that reports an error fails
// too, whatever its sizes. A program returns passed() as its exit status, or runs through
// runJudged().
//
// The times compared are CPU times: on a machine shared with other work, a run's wall time
// stretches with the load, its CPU time far less. With repetitions, the fastest run of each
// size counts.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/Growth.hpp"

namespace bench {

class LinearReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) {
                m_errors.push_back(run.benchmark_name() + ": FAILED, error: " + run.error_message);
                continue;
            }
            if (run.run_type != Run::RT_Iteration || run.complexity_n <= 0 || run.iterations == 0) {
                continue;
            }
            const double time = run.GetAdjustedCPUTime();
            auto& sizes = m_times[familyOf(run)];
            auto [it, added] = sizes.emplace(run.complexity_n, time);
            if (!added) {
                it->second = std::min(it->second, time);
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, sizes] : m_times) {
            const GrowthVerdict verdict = judgeGrowth(sizes);
            m_linear = m_linear && verdict.linear;
            std::printf("%s: %s\n", name.c_str(), verdict.explanation.c_str());
        }
        for (const std::string& error : m_errors) {
            std::printf("%s\n", error.c_str());
        }
    }

    // False when a benchmark over growing sizes grew faster than its size allows.
    bool linear() const { return m_linear; }
    // True when every benchmark ran without error and every one over growing sizes was linear.
    bool passed() const { return m_linear && m_errors.empty(); }

private:
    // The runs of one benchmark over growing sizes: its name without the argument that is its
    // size ("BM_Open/rows:1000/kept:1" with N = 1000 gives "BM_Open/kept:1"). A benchmark of one
    // argument whose N is worked out from it (a side whose square is N) drops that argument.
    static std::string familyOf(const Run& run) {
        std::vector<std::string> args;
        std::istringstream stream(run.run_name.args);
        for (std::string arg; std::getline(stream, arg, '/');) {
            args.push_back(arg);
        }
        const std::string n = std::to_string(run.complexity_n);
        std::size_t size = args.size() == 1 ? 0 : args.size();
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::size_t colon = args[i].find(':');
            if ((colon == std::string::npos ? args[i] : args[i].substr(colon + 1)) == n) {
                size = i;
                break;
            }
        }
        std::string family = run.run_name.function_name;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i != size) {
                family += "/" + args[i];
            }
        }
        return family;
    }

    // Per benchmark: size → CPU time of one run.
    std::map<std::string, std::map<std::int64_t, double>> m_times;
    std::vector<std::string> m_errors;
    bool m_linear = true;
};

// Runs the benchmarks named on the command line through `reporter` and returns the program's
// exit status: 0 when they passed.
inline int runJudged(int argc, char** argv, LinearReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.passed() ? 0 : 1;
}

inline int runJudged(int argc, char** argv) {
    LinearReporter reporter;
    return runJudged(argc, argv, reporter);
}

}  // namespace bench
