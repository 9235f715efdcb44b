// Discovery's figures, each beside its baseline from the same run:
//  - the repository scan of a generated tree of 200,000 folders (2,000 repositories, deep
//    node_modules trees) against `find ROOT -name .git -prune` over the same tree, warm cache;
//    and the scan's extra memory (peak resident size during the scan above the size before);
//  - reading the editors' recents from a state database of 5,000 entries;
//  - importing 2,000 ticked folders as one change against a single update_project.
// Usage: discover_bench [folder for the tree; default: ./discover-bench-tree, kept between runs]
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/bridge/table.h"
#include "bench_tree.h"
#include "app/prototype_service.h"
#include "discover/recents.h"
#include "discover/scan.h"

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using Clock = std::chrono::steady_clock;
using bench_tree::kFolders;

constexpr int kRuns = 5;
constexpr int kRecentEntries = 5'000;
constexpr int kImported = 2'000;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double timed(const std::function<void()>& run) {
  auto start = Clock::now();
  run();
  return millis(Clock::now() - start);
}

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

mirol::discover::ScanCounts scan(const fs::path& root, const mirol::discover::ScanOptions& options) {
  auto counts = mirol::discover::ScanRepositories({root.string()}, options, {});
  if (!counts) {
    std::fprintf(stderr, "scan: %s\n", counts.error().Message().c_str());
    std::exit(1);
  }
  return *counts;
}

void benchScan(const fs::path& root) {
  const std::string find = "find '" + root.string() + "' -name .git -prune > /dev/null";
  mirol::discover::ScanOptions defaults;
  mirol::discover::ScanOptions everything{64, {}};
  // Warm the cache with one walk of each kind.
  if (std::system(find.c_str()) != 0) std::exit(1);
  scan(root, everything);

  std::vector<double> findTimes, scanTimes, fullTimes;
  mirol::discover::ScanCounts counts, fullCounts;
  for (int run = 0; run < kRuns; ++run) {
    findTimes.push_back(timed([&] {
      if (std::system(find.c_str()) != 0) std::exit(1);
    }));
    scanTimes.push_back(timed([&] { counts = scan(root, defaults); }));
    fullTimes.push_back(timed([&] { fullCounts = scan(root, everything); }));
  }
  double findMs = median(findTimes), scanMs = median(scanTimes), fullMs = median(fullTimes);
  std::printf("scan (defaults: depth 4, skipped names): %8.1f ms  %6.2fx find  (goal <= 1.5x)  "
              "%llu folders read, %llu repositories\n",
              scanMs, scanMs / findMs, static_cast<unsigned long long>(counts.FoldersSeen),
              static_cast<unsigned long long>(counts.Repositories));
  std::printf("scan (no skipped names, depth 64):       %8.1f ms  %6.2fx find  "
              "%llu folders read, %llu repositories\n",
              fullMs, fullMs / findMs, static_cast<unsigned long long>(fullCounts.FoldersSeen),
              static_cast<unsigned long long>(fullCounts.Repositories));
  std::printf("find ROOT -name .git -prune:             %8.1f ms  (median of %d, warm cache; "
              "walks every folder outside .git)\n",
              findMs, kRuns);

  // Extra memory: the peak resident size while scanning, above the resident size before.
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  long before = statusKb("VmRSS:");
  scan(root, everything);
  long peak = statusKb("VmHWM:");
  std::printf("scan extra memory:                       %8.2f MB  (goal <= 50 MB; peak %ld kB, "
              "before %ld kB)\n",
              (peak - before) / 1024.0, peak, before);
}

void benchRecents(const fs::path& root, const std::vector<std::string>& repositories) {
  const fs::path config = root / "recents-config";
  const fs::path database = config / "Code" / "User" / "globalStorage" / "state.vscdb";
  fs::create_directories(database.parent_path());
  json::array entries;
  for (int i = 0; i < kRecentEntries; ++i) {
    if (i % 10 == 9) {
      entries.emplace_back(json::object{{"folderUri", "vscode-remote://ssh-remote%2Bbox/srv/" + std::to_string(i)}});
    } else if (i % 5 == 4) {
      entries.emplace_back(json::object{{"fileUri", "file://" + repositories[i % repositories.size()] + "/README.md"}});
    } else {
      // Local folders: the tree's repositories, then folders that are gone.
      std::string path = i < static_cast<int>(repositories.size()) ? repositories[i]
                                                                   : root.string() + "/gone/" + std::to_string(i);
      entries.emplace_back(json::object{{"folderUri", "file://" + path}});
    }
  }
  std::string list = json::serialize(json::object{{"entries", entries}});
  sqlite3* db = nullptr;
  sqlite3_open(database.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB)", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES ('history.recentlyOpenedPathsList', ?1)", -1, &insert, nullptr);
  sqlite3_bind_blob(insert, 1, list.data(), static_cast<int>(list.size()), SQLITE_STATIC);
  sqlite3_step(insert);
  sqlite3_finalize(insert);
  sqlite3_close(db);

  mirol::discover::RecentsPlaces places{config, root.string()};
  mirol::discover::Recents recents;
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    times.push_back(timed([&] { recents = mirol::discover::ReadRecents(places); }));
  }
  std::printf("recents read, state database of %d entries: %6.1f ms  (%zu folders offered, %d "
              "remote, %d gone)\n",
              kRecentEntries, median(times), recents.Folders.size(), recents.RemoteSkipped,
              recents.Vanished);
}

std::string projectJson(int i, const std::string& path, const std::string& description = "") {
  std::string id = "bench-" + std::to_string(i);
  return json::serialize(json::object{
      {"id", id}, {"title", fs::path(path).filename().string()}, {"description", description},
      {"path", path}, {"url", ""}, {"icon", "bot"}, {"iconColor", "blue"}, {"editorId", nullptr},
      {"categoryId", nullptr},
      {"presets", json::array{json::object{{"id", id + "-start"}, {"name", "Start"}, {"command", "./start.sh"}}}},
      {"defaultPresetId", id + "-start"}});
}

void benchImport(const fs::path& root, const std::vector<std::string>& repositories) {
  using mirol::app::PrototypeService;
  const fs::path data = root / "import-data";
  PrototypeService::Options options;
  options.version = [] { return mirol::Result<std::string>(tl::unexpected(mirol::Error("benchmark"))); };
  auto service = PrototypeService::NewAt((data / "legacy.json").string(), data.string(), false, std::move(options));
  if (!service) {
    std::fprintf(stderr, "service: %s\n", service.error().Err.Message().c_str());
    std::exit(1);
  }
  auto call = [&](std::string method, std::vector<std::string> args) {
    auto result = mirol::app::Dispatch(**service, mirol::shell::Call{std::move(method), std::move(args)});
    if (!result) {
      std::fprintf(stderr, "%s\n", result.error().Message().c_str());
      std::exit(1);
    }
    return json::parse(*result);
  };
  auto revision = [&] { return std::string((*service)->Config().LoadConfig()->Revision); };

  std::string list = "[";
  for (int i = 0; i < kImported; ++i) {
    if (i > 0) list += ",";
    list += projectJson(i, repositories[i % repositories.size()]);
  }
  list += "]";
  const std::string start = revision();
  json::value imported;
  double importMs = timed([&] {
    imported = call("import_discovered", {list, json::serialize(json::string(start))});
  });
  std::printf("import of %d ticked folders:             %8.1f ms  (one change: %lld added, "
              "revision %s -> %s)\n",
              kImported, importMs, static_cast<long long>(imported.at("added").to_number<int>()),
              start.substr(0, 8).c_str(), revision().substr(0, 8).c_str());

  std::vector<double> updates;
  for (int run = 0; run < kRuns; ++run) {
    std::string project = projectJson(7, repositories[7], "edit " + std::to_string(run));
    updates.push_back(timed([&] {
      call("update_project", {project, json::serialize(json::string(revision()))});
    }));
  }
  double updateMs = median(updates);
  std::printf("one update_project on the %d-project catalogue: %6.1f ms  (import = %.1fx one "
              "update)\n",
              kImported, updateMs, importMs / updateMs);
  (void)(*service)->close();
}

}  // namespace

int main(int argc, char** argv) {
  // The tree is kept for the next run: making it takes seconds, but removing 200,000 folders can
  // take minutes on a disk mounted with discard.
  fs::path tree = argc > 1 ? fs::path(argv[1]) : fs::current_path() / "discover-bench-tree";
  fs::path scratch = fs::temp_directory_path() / ("mirol-discover-bench-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  std::vector<std::string> repositories = bench_tree::EnsureTree(tree);
  benchScan(tree);
  benchRecents(scratch, repositories);
  benchImport(scratch, repositories);
  fs::remove_all(scratch);
  return 0;
}
