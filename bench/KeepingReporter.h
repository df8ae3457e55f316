#pragma once
// A console reporter that keeps each benchmark's real time per iteration, in seconds, so that a
// program can print the ratios of its runs to their references after the table.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TKeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& r : Runs)
            if (r.run_type == Run::RT_Iteration)
                Seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / 1e3;
        ConsoleReporter::ReportRuns(Runs);
    }
    std::map<std::string, double> Seconds;
};
