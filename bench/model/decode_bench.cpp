// Strict decoding against a plain Boost.JSON parse of the same bytes, measured in the same run;
// prints the ratio per document size beside its goal.
//
// The machine's load moves wall and even CPU times; instruction counts do not. With
// "--instructions [size]" each side runs once per size (or at the one size) in its own
// function, for callgrind:
//   valgrind --tool=callgrind --toggle-collect='*decodeOnce*' --toggle-collect='*parseOnce*' \
//     build/bench/model/model_bench --instructions
//   callgrind_annotate --inclusive=yes callgrind.out.<pid> | grep -E 'decodeOnce|parseOnce'
#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "catalogue_document.h"
#include "lib/median_reporter.h"
#include "model/config.h"

namespace {

using namespace mirol::model;

const int kSizes[] = {10, 1000, 10000};

// The largest ratio of strict decoding to a plain parse per size (none for the smallest).
double goalAt(int size) {
  switch (size) {
    case 1000:
      return 2.0;
    case 10000:
      return 1.5;
    default:
      return 0;
  }
}

const std::string& documentOf(int projects) {
  static std::map<int, std::string> cache;
  auto [it, added] = cache.try_emplace(projects);
  if (added) it->second = SerializeIndented(benchCatalogue(projects));
  return it->second;
}

void BM_Decode(benchmark::State& state) {
  const std::string& bytes = documentOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto config = Decode(bytes);
    if (!config) state.SkipWithError(config.error().Message().c_str());
    benchmark::DoNotOptimize(config);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_BoostJsonParse(benchmark::State& state) {
  const std::string& bytes = documentOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    boost::system::error_code error;
    auto value = boost::json::parse(bytes, error);
    if (error) state.SkipWithError(error.message().c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

[[gnu::noinline]] bool decodeOnce(const std::string& bytes) { return Decode(bytes).has_value(); }

[[gnu::noinline]] bool parseOnce(const std::string& bytes) {
  boost::system::error_code error;
  auto value = boost::json::parse(bytes, error);
  benchmark::DoNotOptimize(value);
  return !error;
}

int runOnce(int only) {
  for (int size : kSizes) {
    if (only != 0 && size != only) continue;
    const std::string& bytes = documentOf(size);
    if (!decodeOnce(bytes) || !parseOnce(bytes)) {
      std::fprintf(stderr, "document of %d projects refused\n", size);
      return 1;
    }
  }
  return 0;
}

// Interleaved, repeated and long enough for the allocator to settle, so that a change in the
// machine's load hits both sides of a ratio alike.
void registerBenchmarks() {
  for (int size : kSizes) {
    for (auto* b : {benchmark::RegisterBenchmark("BM_Decode", BM_Decode),
                    benchmark::RegisterBenchmark("BM_BoostJsonParse", BM_BoostJsonParse)}) {
      b->Arg(size)
          ->Unit(benchmark::kMicrosecond)
          ->MinTime(1.0)
          ->Repetitions(3)
          ->ReportAggregatesOnly(true);
    }
  }
}

// Median CPU time per iteration: the machine is shared, and wall time includes waiting for a
// core.
class RatioReporter : public MedianReporter {
 public:
  void PrintRatios() const {
    const auto& cpuTime = CpuTimes();
    std::printf("\nstrict Decode / Boost.JSON parse of the same bytes, median CPU time\n");
    for (int size : kSizes) {
      std::string arg = "/" + std::to_string(size);
      auto decode = cpuTime.find("BM_Decode" + arg);
      auto boost = cpuTime.find("BM_BoostJsonParse" + arg);
      if (decode == cpuTime.end() || boost == cpuTime.end()) continue;
      double ratio = decode->second / boost->second;
      std::printf("%6d projects, %9zu bytes: %.2fx", size, documentOf(size).size(), ratio);
      if (double goal = goalAt(size); goal > 0) {
        std::printf("  (goal <= %.1fx: %s)", goal, ratio <= goal ? "met" : "NOT met");
      }
      std::printf("\n");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--instructions") {
    return runOnce(argc > 2 ? std::atoi(argv[2]) : 0);
  }
  registerBenchmarks();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
