#pragma once

// The console reporter of our benchmark programs, keeping each benchmark's
// figures by name for the summary line a program prints: a single run's, or
// the median of its repetitions (the name without "/repeats:N").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

struct BenchFigure
{
    double realMs = 0;
    double cpuMs = 0;
};

class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            std::string name;
            if (run.run_type == Run::RT_Iteration) {
                name = run.benchmark_name();
            } else if (run.aggregate_name == "median") {
                name = run.run_name.str();
                name.erase(std::min(name.size(), name.find("/repeats:")));
            } else {
                continue;
            }
            figures[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }

    std::map<std::string, BenchFigure> figures;
};
