/*
 * Gathers pairs of figures from benchmark runs and prints them as one table after the usual
 * console output. report stores the two figures as counters whose names differ only in their
 * suffix. ReportRuns pairs them again by label and adds a row for each pair, and Finalize prints
 * the rows gathered over the runs.
 */
#include "BenchReport.h"

#include <cstdio>

namespace skyloom::bench {

namespace {

const std::string kProject = "@project";
const std::string kFloor = "@floor";

// "1080p session/peak_MiB" reads "1080p session, peak MiB", like the rows of the other benchmarks' table.
std::string readable(std::string measure) {
    for (auto& c : measure) {
        c = c == '_' ? ' ' : c;
    }
    for (auto at = measure.find('/'); at != std::string::npos; at = measure.find('/', at)) {
        measure.replace(at, 1, ", ");
    }
    // Underscores are spaces by now, so percent_of_core matches too; 15 is the length of the
    // phrase replaced.
    for (auto at = measure.find("percent of core"); at != std::string::npos; at = measure.find("percent of core")) {
        measure.replace(at, 15, "% of a core");
    }
    return measure;
}

} // namespace

void report(benchmark::State& state, const std::string& label, double project, double floor) {
    state.counters[label + kProject] = project;
    state.counters[label + kFloor] = floor;
}

void BenchReport::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
        if (run.error_occurred) {
            continue;
        }
        for (const auto& [name, counter] : run.counters) {
            // The size check comes first, as the subtraction would wrap round for a name shorter
            // than the suffix.
            if (name.size() < kProject.size() ||
                name.compare(name.size() - kProject.size(), kProject.size(), kProject)) {
                continue;
            }
            const auto label = name.substr(0, name.size() - kProject.size());
            const auto floor = run.counters.find(label + kFloor);
            if (floor == run.counters.end()) {
                continue;
            }
            auto measure = run.benchmark_name();
            // Cuts "1080p session/iterations:1" to "1080p session"; when nothing is found, npos
            // keeps the whole name.
            measure = measure.substr(0, measure.find("/iterations"));
            if (!label.empty()) {
                measure += "/" + label;
            }
            fRows.push_back({readable(measure), counter.value, floor->second.value});
        }
    }
}

void BenchReport::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\nmeasure | project | floor | ratio\n");
    for (const auto& row : fRows) {
        std::printf("%s | %.4g | %.4g | ", row.measure.c_str(), row.project, row.floor);
        // A floor of zero gives no ratio, so the row ends in a dash.
        if (row.floor > 0) {
            std::printf("%.2f×\n", row.project / row.floor);
        } else {
            std::printf("–\n");
        }
    }
    std::fflush(stdout);
}

} // namespace skyloom::bench
