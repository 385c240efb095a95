// Console reporter that, after the usual table, prints for each pair "<pair>" the time of
// every "BM_<pair>_<Subject>…" run over the time of "BM_<pair>_BareSqlite" (from the medians
// when the runs are repeated).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `subject` is the name part of the measured side ("Store", "Engine"); `label` the word
    // printed for it.
    RatioReporter(std::string subject, std::string label, std::vector<std::string> pairs)
        : m_subject(std::move(subject)), m_label(std::move(label)), m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Iteration && m_medians.count(name) == 0) {
                m_times[name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_times[name] = run.GetAdjustedRealTime();
                m_medians.insert(name);
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& pair : m_pairs) {
            const std::string measured = "BM_" + pair + "_" + m_subject;
            const std::string bare = "BM_" + pair + "_BareSqlite";
            if (m_times.count(bare) == 0 || m_times[bare] <= 0) {
                continue;
            }
            for (const auto& [name, time] : m_times) {
                if (name.rfind(measured, 0) == 0) {
                    std::printf("%s: %s / bare SQLite = %.2f (aim: at most 3)\n", name.c_str(),
                                m_label.c_str(), time / m_times[bare]);
                }
            }
        }
    }

private:
    std::string m_subject;
    std::string m_label;
    std::vector<std::string> m_pairs;
    std::map<std::string, double> m_times;
    std::set<std::string> m_medians;
};

}  // namespace bench
