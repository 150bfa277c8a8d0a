#include "BenchReport.h"

#include <cstdio>

namespace skyloom::bench {

namespace {

const std::string kProject = "@project";
const std::string kFloor = "@floor";
const std::string kHigher = "@higher";

} // namespace

void report(benchmark::State& state, const std::string& label, double project, double floor, bool higherIsBetter) {
    state.counters[label + kProject] = project;
    state.counters[label + kFloor] = floor;
    state.counters[label + kHigher] = higherIsBetter ? 1 : 0;
}

void BenchReport::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
        if (run.error_occurred) {
            continue;
        }
        for (const auto& [name, counter] : run.counters) {
            if (name.size() < kProject.size() ||
                name.compare(name.size() - kProject.size(), kProject.size(), kProject)) {
                continue;
            }
            const auto label = name.substr(0, name.size() - kProject.size());
            const auto floor = run.counters.find(label + kFloor);
            const auto higher = run.counters.find(label + kHigher);
            if (floor == run.counters.end() || higher == run.counters.end()) {
                continue;
            }
            auto measure = run.benchmark_name();
            measure = measure.substr(0, measure.find("/iterations"));
            if (!label.empty()) {
                measure += "/" + label;
            }
            fRows.push_back({measure, counter.value, floor->second.value, higher->second.value != 0});
        }
    }
}

void BenchReport::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\nmeasure | project | floor | ratio\n");
    for (const auto& row : fRows) {
        const double ratio = row.higherIsBetter ? row.floor / row.project : row.project / row.floor;
        std::printf("%s | %.4g | %.4g | %.2fx\n", row.measure.c_str(), row.project, row.floor, ratio);
    }
    std::fflush(stdout);
}

} // namespace skyloom::bench
