// Writing the catalogue's file form against Boost.JSON's serializer writing the same document
// (parsed once into its own value, so both write the same strings), per size, measured in the
// same run; prints the ratio beside its goal. The file form is the larger of the two: it is
// indented and escapes <, > and &.
#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cstdio>
#include <map>
#include <string>

#include "catalogue_document.h"
#include "lib/median_reporter.h"
#include "model/config.h"

namespace {

using namespace mirol::model;

const int kSizes[] = {1000, 10000};
constexpr double kGoal = 1.0;

const Config& catalogueOf(int projects) {
  static std::map<int, Config> cache;
  auto [it, added] = cache.try_emplace(projects);
  if (added) it->second = benchCatalogue(projects);
  return it->second;
}

// The store writes every change into the buffer the previous change used.
void BM_SerializeIntoReusedBuffer(benchmark::State& state) {
  const Config& config = catalogueOf(static_cast<int>(state.range(0)));
  std::string buffer;
  for (auto _ : state) {
    SerializeIndentedInto(config, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}

// A caller without a buffer of its own (an export, a backup).
void BM_SerializeFresh(benchmark::State& state) {
  const Config& config = catalogueOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string bytes = SerializeIndented(config);
    benchmark::DoNotOptimize(bytes.data());
  }
}

void BM_BoostJsonSerialize(benchmark::State& state) {
  const boost::json::value value =
      boost::json::parse(SerializeIndented(catalogueOf(static_cast<int>(state.range(0)))));
  for (auto _ : state) {
    std::string bytes = boost::json::serialize(value);
    benchmark::DoNotOptimize(bytes.data());
  }
}

void registerBenchmarks() {
  for (int size : kSizes) {
    for (auto* b :
         {benchmark::RegisterBenchmark("BM_SerializeIntoReusedBuffer", BM_SerializeIntoReusedBuffer),
          benchmark::RegisterBenchmark("BM_SerializeFresh", BM_SerializeFresh),
          benchmark::RegisterBenchmark("BM_BoostJsonSerialize", BM_BoostJsonSerialize)}) {
      b->Arg(size)
          ->Unit(benchmark::kMicrosecond)
          ->MinTime(1.0)
          ->Repetitions(3)
          ->ReportAggregatesOnly(true);
    }
  }
}

// Median CPU time per iteration: the machine is shared, and wall time includes waiting.
class RatioReporter : public MedianReporter {
 public:
  void PrintRatios() const {
    const auto& cpuTime = CpuTimes();
    std::printf("\nfile form into a reused buffer / Boost.JSON serialize, median CPU time\n");
    for (int size : kSizes) {
      const std::string arg = "/" + std::to_string(size);
      auto ours = cpuTime.find("BM_SerializeIntoReusedBuffer" + arg);
      auto boost = cpuTime.find("BM_BoostJsonSerialize" + arg);
      if (ours == cpuTime.end() || boost == cpuTime.end()) continue;
      const double ratio = ours->second / boost->second;
      std::printf("%6d projects, %9zu bytes: %.2f ms, %.2fx  (goal <= %.1fx: %s)\n", size,
                  SerializeIndented(catalogueOf(size)).size(), ours->second / 1000.0, ratio,
                  kGoal, ratio <= kGoal ? "met" : "NOT met");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  registerBenchmarks();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
