#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace skyloom::bench {

// A figure of the project and its floor, measured in the same run, kept as the benchmark's counters under the label
// (empty: the benchmark's own name).
void report(benchmark::State& state, const std::string& label, double project, double floor);

// Prints "measure | project | floor | ratio" for every figure reported, as the other benchmarks' table does: the
// ratio is project / floor, whichever way is better for the figure.
class BenchReport : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Row {
        std::string measure;
        double project;
        double floor;
    };
    std::vector<Row> fRows;
};

} // namespace skyloom::bench
