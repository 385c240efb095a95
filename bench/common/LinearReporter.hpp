// Console reporter that, after the usual table, holds every benchmark run over growing sizes
// (one that calls SetComplexityN) to a cost in proportion to its size, as judgeGrowth judges
// it (bench/common/Growth.hpp says exactly what passes and what fails). A benchmark that
// reports an error fails too, whatever its sizes. A program runs its benchmarks through
// runJudged(), which returns its exit status.
//
// The times compared are CPU times, all taken on one core (stayOnOneCore): on a machine shared
// with other work, a run's wall time stretches with the load, its CPU time far less. With
// repetitions, the fastest run of each size counts. Each benchmark over growing sizes runs over
// them twice, up to three more times while it fails, and is judged on the fastest time of each
// size (judgeSweeps): the load of other programs on the same cores, and their use of the shared
// caches, stretch the CPU time of some runs, while a cost that grows faster than N does so on
// every run. A benchmark may also be held to a bound on its CPU time over that of the same work
// done bare (boundAgainst).
#pragma once

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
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
                m_erroredFunctions.insert(run.run_name.function_name);
                continue;
            }
            if (run.run_type != Run::RT_Iteration || run.complexity_n <= 0 || run.iterations == 0) {
                continue;
            }
            const double time = run.GetAdjustedCPUTime();
            const std::string family = familyOf(run);
            m_functions[family] = run.run_name.function_name;
            auto& sizes = m_times[family];
            auto [it, added] = sizes.emplace(run.complexity_n, time);
            if (!added) {
                it->second = std::min(it->second, time);
            }
        }
    }

    // Judges every benchmark run over growing sizes, measuring them again through
    // RunSpecifiedBenchmarks (each time with a reporter of its own, whose table is printed
    // too), then prints a line for each, and one for each error. Called once the benchmarks
    // have run, before benchmark::Shutdown().
    void judge() {
        Sweeps sweeps;
        std::set<std::string> measuring;
        for (const auto& [family, sizes] : m_times) {
            sweeps[family].push_back(sizes);
            // A benchmark that reported an error has failed already; measured again, each of
            // its runs could fail, which leaves Google Benchmark no time to fit.
            if (m_erroredFunctions.count(m_functions[family]) == 0) {
                measuring.insert(family);
            }
        }
        // Every benchmark runs a second time; those that still fail (or are part of a bound that
        // fails), up to three more.
        for (int again = 0; again < kMeasuresAgain && !measuring.empty(); ++again) {
            std::set<std::string> functions;
            for (const std::string& family : measuring) {
                functions.insert(m_functions[family]);
            }
            std::printf("measured again: %s\n", joined(measuring).c_str());
            std::fflush(stdout);
            LinearReporter sweep;
            benchmark::RunSpecifiedBenchmarks(&sweep, filterFor(functions));
            m_errors.insert(m_errors.end(), sweep.m_errors.begin(), sweep.m_errors.end());
            for (auto it = measuring.begin(); it != measuring.end();) {
                const auto measured = sweep.m_times.find(*it);
                if (measured != sweep.m_times.end()) {
                    sweeps[*it].push_back(measured->second);
                }
                it = settled(*it, sweeps) ? measuring.erase(it) : std::next(it);
            }
        }
        for (const auto& [family, measured] : sweeps) {
            if (m_erroredFunctions.count(m_functions[family]) != 0) {
                std::printf("%s: not judged, a run reported an error (below)\n", family.c_str());
                continue;
            }
            const GrowthVerdict verdict = judgeSweeps(measured);
            m_linear = m_linear && verdict.linear;
            std::printf("%s: %s\n", family.c_str(), verdict.explanation.c_str());
        }
        for (const Bound& bound : m_bounds) {
            judgeBound(bound, sweeps);
        }
        for (const std::string& error : m_errors) {
            std::printf("%s\n", error.c_str());
        }
        std::fflush(stdout);
    }

    // Holds the benchmark `measured` to at most `most` times the CPU time of `bare` at each size
    // both ran at (each named as judged: its name without the size argument). `bare` does the
    // same work without what `measured` adds to it, so that what `measured` adds in proportion
    // to the size fails, although both grow linearly. A run filtered to leave either out
    // compares nothing.
    void boundAgainst(std::string measured, std::string bare, double most) {
        m_bounds.push_back({std::move(measured), std::move(bare), most});
    }

    // False when a benchmark over growing sizes grew faster than its size allows (after judge()).
    bool linear() const { return m_linear; }
    // True when every benchmark ran without error, every one over growing sizes was linear and
    // every one held to the cost of the same work was within its bound (after judge()).
    bool passed() const { return m_linear && m_bounded && m_errors.empty(); }

    // How many times a benchmark over growing sizes is measured again at most: once each, and
    // again those that the runs so far judge to grow faster than N.
    static constexpr int kMeasuresAgain = 3;

private:
    struct Bound {
        std::string measured;
        std::string bare;
        double most;
    };

    using Sweeps = std::map<std::string, std::vector<std::map<std::int64_t, double>>>;

    // The fastest time of each size over the sweeps of `family`; none when it did not run.
    static std::map<std::int64_t, double> fastestOf(const Sweeps& sweeps, const std::string& family) {
        std::map<std::int64_t, double> fastest;
        const auto found = sweeps.find(family);
        if (found == sweeps.end()) {
            return fastest;
        }
        for (const auto& sweep : found->second) {
            keepFastest(fastest, sweep);
        }
        return fastest;
    }

    // The largest ratio of the fastest times of `bound`'s two benchmarks over the sizes both ran
    // at, and that size (0 when there is none).
    static std::pair<double, std::int64_t> worstRatio(const Bound& bound, const Sweeps& sweeps) {
        const auto measured = fastestOf(sweeps, bound.measured);
        const auto bare = fastestOf(sweeps, bound.bare);
        double worst = 0;
        std::int64_t worstN = 0;
        for (const auto& [n, time] : measured) {
            const auto base = bare.find(n);
            if (base != bare.end() && base->second > 0 && time / base->second > worst) {
                worst = time / base->second;
                worstN = n;
            }
        }
        return {worst, worstN};
    }

    // Whether the runs so far judge `family` linear and within each bound it is part of: the
    // load of other programs may stretch either side of a bound, so one that fails measures
    // both again, as a benchmark that fails the growth judgement is.
    bool settled(const std::string& family, const Sweeps& sweeps) const {
        if (!judgeSweeps(sweeps.at(family)).linear) {
            return false;
        }
        for (const Bound& bound : m_bounds) {
            if ((bound.measured == family || bound.bare == family) &&
                worstRatio(bound, sweeps).first > bound.most) {
                return false;
            }
        }
        return true;
    }

    void judgeBound(const Bound& bound, const Sweeps& sweeps) {
        const auto [worst, worstN] = worstRatio(bound, sweeps);
        if (worstN == 0) {
            std::printf("%s: not compared with %s, which did not run beside it\n", bound.measured.c_str(),
                        bound.bare.c_str());
            return;
        }
        const bool within = worst <= bound.most;
        m_bounded = m_bounded && within;
        std::printf("%s: at most %.2f times the CPU time of %s (N = %lld; at most %g): %s\n",
                    bound.measured.c_str(), worst, bound.bare.c_str(), static_cast<long long>(worstN),
                    bound.most, within ? "within" : "FAILED, costs more than the same work");
    }

    static std::string joined(const std::set<std::string>& names) {
        std::string text;
        for (const std::string& name : names) {
            text += (text.empty() ? "" : ", ") + name;
        }
        return text;
    }

    // A --benchmark_filter that picks every benchmark registered under one of `functions`.
    static std::string filterFor(const std::set<std::string>& functions) {
        std::string filter = "^(";
        for (const std::string& function : functions) {
            filter += filter.size() > 2 ? "|" : "";
            for (const char c : function) {
                const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                filter += plain ? std::string(1, c) : std::string("\\") + c;
            }
        }
        return filter + ")(/|$)";
    }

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
    // Per benchmark: the name it was registered under.
    std::map<std::string, std::string> m_functions;
    std::vector<std::string> m_errors;
    // The benchmarks (by the name they were registered under) that reported an error.
    std::set<std::string> m_erroredFunctions;
    bool m_linear = true;
    std::vector<Bound> m_bounds;
    bool m_bounded = true;
};

// Keeps the calling thread, and the threads it starts from now on, on the core it runs on. The
// cores of a virtual machine need not run at one speed (a core whose host thread shares its
// physical core with a busy neighbour runs the same work in twice the CPU time), and a run
// moved from a fast core to a slow one halfway through its sizes would show a linear cost as a
// steep one, whose fastest times no further run mends. On one core, every size of every run is
// timed at that core's speed, and only load stretches some of them. Where the core cannot be
// known or kept, the thread stays where the system puts it.
inline void stayOnOneCore() {
    const int core = sched_getcpu();
    if (core < 0 || core >= CPU_SETSIZE) {
        return;
    }
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(core, &cores);
    (void)sched_setaffinity(0, sizeof cores, &cores);
}

// Runs the benchmarks named on the command line through `reporter` (benchmark::Initialize has
// seen the command line), on one core (stayOnOneCore), judges them, and returns the program's
// exit status: 0 when they passed.
inline int runJudged(LinearReporter& reporter) {
    stayOnOneCore();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.judge();
    benchmark::Shutdown();
    return reporter.passed() ? 0 : 1;
}

inline int runJudged(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    LinearReporter reporter;
    return runJudged(reporter);
}

}  // namespace bench
