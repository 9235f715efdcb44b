// Store::Update appending one project to a 1,000-project document, against a bare durable
// write of the same bytes (write, fsync, rename, folder fsync) in the same folder and run, and
// against that write plus the one strict decode of the same bytes that validation needs; and the
// same append made as an agent's recorded change (its diff and its entry in a full activity
// journal), against the plain update.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "config/store.h"
#include "lib/median_reporter.h"
#include "core/random.h"
#include "model/config.h"
#include "project/activity.h"
#include "project/activity_journal.h"

namespace {

namespace fs = std::filesystem;
using mirol::config::Store;
using mirol::model::Config;
using mirol::model::Project;

constexpr int kProjects = 1000;

Project projectNumber(int i) {
  Project p;
  p.ID = "mcp-" + std::to_string(100000 + i) + "0123456789abcdef01234567";
  p.Title = "Project " + std::to_string(i);
  p.Description = "A project used to measure the store, with a sentence of description.";
  p.Path = "/home/user/src/project-" + std::to_string(i);
  p.URL = "http://localhost:" + std::to_string(3000 + i % 1000);
  p.Icon = "folder";
  p.CategoryID = "category-1";
  p.Presets = {{"preset-" + std::to_string(i), "dev", "npm run dev"}};
  p.DefaultPresetID = "preset-" + std::to_string(i);
  return p;
}

Config baseDocument() {
  Config config = mirol::model::DefaultConfig();
  for (int i = 0; i < kProjects; ++i) config.Projects.push_back(projectNumber(i));
  return config;
}

fs::path benchDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("mirol-store-bench-" + *mirol::RandomHex(6)) / name;
  fs::create_directories(dir);
  return dir;
}

void BM_StoreUpdate(benchmark::State& state) {
  const fs::path dir = benchDir("data");
  auto opened = Store::Open(dir.string(), "");
  if (!opened) {
    state.SkipWithError(opened.error().Message().c_str());
    return;
  }
  Store& store = *opened->store;
  const Config base = baseDocument();
  const Project extra = projectNumber(kProjects);
  for (auto _ : state) {
    state.PauseTiming();
    auto reset = store.UpdateLatest([&](Config& c) -> mirol::Status {
      c = base;
      return {};
    });
    state.ResumeTiming();
    auto done = store.UpdateLatest([&](Config& c) -> mirol::Status {
      c.Projects.push_back(extra);
      return {};
    });
    if (!reset || !done) state.SkipWithError("update failed");
  }
  (void)store.Close();
  fs::remove_all(dir.parent_path());
}

// The journal is full from the start, as it is after a while of use: every change rewrites 500
// entries.
void BM_RecordedUpdate(benchmark::State& state) {
  const fs::path dir = benchDir("data");
  auto opened = Store::Open(dir.string(), "");
  if (!opened) {
    state.SkipWithError(opened.error().Message().c_str());
    return;
  }
  Store& store = *opened->store;
  mirol::project::ActivityJournal journal(dir / mirol::project::kActivityFileName);
  mirol::project::Activity activity(store, journal);
  const mirol::project::Actor agent{"mcp", "bench agent", "1.0"};
  const Config base = baseDocument();
  const Project extra = projectNumber(kProjects);
  auto reset = [&] {
    return store.UpdateLatest([&](Config& c) -> mirol::Status {
      c = base;
      return {};
    });
  };
  auto append = [&] {
    return activity.Update(agent, "create_project", mirol::config::Precondition::Latest(),
                           [&](Config& c) -> mirol::Status {
                             c.Projects.push_back(extra);
                             return {};
                           });
  };
  for (std::size_t i = 0; i < mirol::project::kActivityLimit; ++i) {
    if (!reset() || !append()) {
      state.SkipWithError("filling the journal failed");
      return;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto undone = reset();
    state.ResumeTiming();
    auto done = append();
    if (!undone || !done) state.SkipWithError("update failed");
  }
  std::error_code ec;
  state.counters["journal bytes"] =
      static_cast<double>(fs::file_size(dir / mirol::project::kActivityFileName, ec));
  (void)store.Close();
  fs::remove_all(dir.parent_path());
}

bool bareDurableWrite(const fs::path& dir, const std::string& bytes) {
  const fs::path temp = dir / ".bare-save";
  const fs::path target = dir / "mirol.json";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ok = ok && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = ok && dirFd >= 0 && ::fsync(dirFd) == 0;
  if (dirFd >= 0) ::close(dirFd);
  return ok;
}

std::string writtenBytes() {
  Config config = baseDocument();
  config.Projects.push_back(projectNumber(kProjects));
  return mirol::model::SerializeIndented(config);
}

void BM_BareDurableWrite(benchmark::State& state) {
  const fs::path dir = benchDir("data");
  const std::string bytes = writtenBytes();
  for (auto _ : state) {
    if (!bareDurableWrite(dir, bytes)) state.SkipWithError("bare write failed");
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  fs::remove_all(dir.parent_path());
}

// The least any validated write can do: decode the bytes strictly once, then write them.
void BM_BareWriteAndDecode(benchmark::State& state) {
  const fs::path dir = benchDir("data");
  const std::string bytes = writtenBytes();
  for (auto _ : state) {
    auto decoded = mirol::model::Decode(bytes);
    benchmark::DoNotOptimize(decoded);
    if (!decoded || !bareDurableWrite(dir, bytes)) state.SkipWithError("bare write failed");
  }
  fs::remove_all(dir.parent_path());
}

BENCHMARK(BM_StoreUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_RecordedUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_BareDurableWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_BareWriteAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

class RatioReporter : public MedianReporter {
 public:
  void PrintRatio() const {
    const auto& realTime = RealTimes();
    const auto& cpuTime = CpuTimes();
    auto update = realTime.find("BM_StoreUpdate");
    auto bare = realTime.find("BM_BareDurableWrite");
    auto floor = realTime.find("BM_BareWriteAndDecode");
    if (update == realTime.end() || bare == realTime.end() || floor == realTime.end()) return;
    std::printf(
        "\nStore::Update (append 1 project to %d), median wall time:\n"
        "  / bare write+fsync+rename+folder fsync:          %.3f ms / %.3f ms = %.2fx\n"
        "  / (bare write + one strict decode of the bytes): %.3f ms / %.3f ms = %.2fx "
        "(goal: <= 1.3)\n",
        kProjects, update->second, bare->second, update->second / bare->second, update->second,
        floor->second, update->second / floor->second);
    // On a shared machine the store's own work (serialise, decode, compare) is stretched by
    // other processes while the bare write mostly waits for the disk; the CPU figures show
    // how much of the difference is computation.
    const double updateCpu = cpuTime.at("BM_StoreUpdate");
    const double floorCpu = cpuTime.at("BM_BareWriteAndDecode");
    std::printf(
        "CPU time: Store::Update %.3f ms, bare write %.3f ms, bare write + decode %.3f ms "
        "(%.2fx)\n",
        updateCpu, cpuTime.at("BM_BareDurableWrite"), floorCpu, updateCpu / floorCpu);
    // Recording adds a diff of the two documents and a second durable write (the journal);
    // no goal is set for it, the figure shows what the record costs.
    if (auto recorded = realTime.find("BM_RecordedUpdate"); recorded != realTime.end()) {
      std::printf(
          "Recorded change (full activity journal) / Store::Update: %.3f ms / %.3f ms = %.2fx\n",
          recorded->second, update->second, recorded->second / update->second);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
