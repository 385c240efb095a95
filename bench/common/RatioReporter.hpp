// Console reporter that, after the usual table, prints the ratios of the run:
// - for each pair "<pair>", the time of every "BM_<pair>_<Subject>…" run over the time of
//   "BM_<pair>_BareSqlite";
// - for each ratio added with addRatio(), the time of one named run over another's;
// - for each value added with addValue(), a counter of one named run;
// each with its aim. Times are the medians when the runs are repeated. Benchmarks run over
// growing sizes are also judged as LinearReporter judges them (linear()).
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/LinearReporter.hpp"

namespace bench {

class RatioReporter : public LinearReporter {
public:
    // `subject` is the name part of the measured side ("Store", "Engine"); `label` the word
    // printed for it; `aim` the highest ratio to bare SQLite aimed at.
    RatioReporter(std::string subject, std::string label, std::vector<std::string> pairs, double aim = 3)
        : m_subject(std::move(subject)), m_label(std::move(label)), m_pairs(std::move(pairs)), m_aim(aim) {}

    // Prints the time of the run `measured` over that of the run `base` (full run names, such
    // as "BM_Open_Screen/messages:100").
    void addRatio(std::string measured, std::string base, std::string description, double aim) {
        m_ratios.push_back({std::move(measured), std::move(base), std::move(description), aim});
    }
    // Prints the counter `counter` of the run `run`, with its aim (none when `aim` is NaN: a
    // value printed to explain the others).
    void addValue(std::string run, std::string counter, std::string description, double aim) {
        m_values.push_back({std::move(run), std::move(counter), std::move(description), aim});
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        LinearReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const std::string name = run.run_name.str();
            const bool iteration = run.run_type == Run::RT_Iteration && m_medians.count(name) == 0;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!iteration && !median) {
                continue;
            }
            m_times[name] = run.GetAdjustedRealTime();
            for (const auto& [counter, value] : run.counters) {
                m_counters[name][counter] = value.value;
            }
            if (median) {
                m_medians.insert(name);
            }
        }
    }

    void Finalize() override {
        LinearReporter::Finalize();
        for (const auto& pair : m_pairs) {
            const std::string measured = "BM_" + pair + "_" + m_subject;
            const std::string bare = "BM_" + pair + "_BareSqlite";
            if (m_times.count(bare) == 0 || m_times[bare] <= 0) {
                continue;
            }
            for (const auto& [name, time] : m_times) {
                if (name.rfind(measured, 0) == 0) {
                    std::printf("%s: %s / bare SQLite = %.2f (aim: at most %g)\n", name.c_str(),
                                m_label.c_str(), time / m_times[bare], m_aim);
                }
            }
        }
        for (const auto& ratio : m_ratios) {
            if (m_times.count(ratio.first) == 0 || m_times.count(ratio.second) == 0 ||
                m_times[ratio.second] <= 0) {
                continue;
            }
            std::printf("%s: %s = %.2f (aim: at most %g)\n", ratio.first.c_str(), ratio.description.c_str(),
                        m_times[ratio.first] / m_times[ratio.second], ratio.aim);
        }
        for (const auto& value : m_values) {
            auto run = m_counters.find(value.first);
            if (run == m_counters.end() || run->second.count(value.second) == 0) {
                continue;
            }
            // Small values keep two decimals: an average below one is not rounded to 0 or 1.
            const double shown = run->second[value.second];
            const int decimals = std::abs(shown) < 10 && shown != std::round(shown) ? 2 : 0;
            if (std::isnan(value.aim)) {
                std::printf("%s: %s = %.*f\n", value.first.c_str(), value.description.c_str(), decimals,
                            shown);
            } else {
                std::printf("%s: %s = %.*f (aim: at most %g)\n", value.first.c_str(),
                            value.description.c_str(), decimals, shown, value.aim);
            }
        }
    }

private:
    struct Line {
        std::string first;
        std::string second;
        std::string description;
        double aim;
    };

    std::string m_subject;
    std::string m_label;
    std::vector<std::string> m_pairs;
    double m_aim;
    std::vector<Line> m_ratios;
    std::vector<Line> m_values;
    std::map<std::string, double> m_times;
    std::map<std::string, std::map<std::string, double>> m_counters;
    std::set<std::string> m_medians;
};

}  // namespace bench
