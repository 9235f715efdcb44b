// The console report of a Google Benchmark run that also keeps each benchmark's median times
// over its repetitions, by name ("BM_Name" or "BM_Name/argument"), for the ratios a benchmark
// prints beside its goals.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median" ||
          run.error_occurred) {
        continue;
      }
      const std::string& args = run.run_name.args;
      const std::string name = run.run_name.function_name + (args.empty() ? "" : "/" + args);
      realTime_[name] = run.GetAdjustedRealTime();
      cpuTime_[name] = run.GetAdjustedCPUTime();
    }
  }

  // Both times of every benchmark that reported, in the benchmarks' own time unit; CPU time
  // is the figure for computation on a shared machine, wall time for anything that waits.
  const std::map<std::string, double>& RealTimes() const { return realTime_; }
  const std::map<std::string, double>& CpuTimes() const { return cpuTime_; }

 private:
  std::map<std::string, double> realTime_;
  std::map<std::string, double> cpuTime_;
};
