#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace skyloom::bench {

// A figure of the project and its floor, measured in the same run, kept as the benchmark's counters under the label
// (empty: the benchmark's own name).
void report(benchmark::State& state, const std::string& label, double project, double floor, bool higherIsBetter);

// Prints "measure | project | floor | ratio" for every figure reported; the ratio says how far the project is from
// its floor (1 is the floor itself, larger is worse).
class BenchReport : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Row {
        std::string measure;
        double project;
        double floor;
        bool higherIsBetter;
    };
    std::vector<Row> fRows;
};

} // namespace skyloom::bench
