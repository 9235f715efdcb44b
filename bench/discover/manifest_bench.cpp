// Reading the launch commands of the 2,000 repositories of the discovery benchmark's tree, beside
// the scan that finds them: the scan alone against the scan that also reads each repository's
// manifests as it is found (warm cache, median of five). Each repository gets one of eight mixes
// of manifests, written into the kept tree on every run.
// Usage: manifest_bench [folder for the tree; default: ./discover-bench-tree, kept between runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_tree.h"
#include "discover/manifest_commands.h"
#include "discover/scan.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr double kGoalPercent = 25;

const char* const kPackageJson = R"({
  "name": "web", "version": "1.0.0",
  "scripts": {"dev": "vite", "build": "vite build", "test": "vitest", "lint": "eslint .",
              "preview": "vite preview", "postinstall": "patch-package"},
  "dependencies": {"react": "^19.0.0", "react-dom": "^19.0.0"},
  "devDependencies": {"vite": "^8.0.0", "vitest": "^4.1.0", "typescript": "^5.9.0"}
}
)";
const char* const kCargoToml = R"([package]
name = "tool"
version = "0.1.0"
edition = "2021"

[[bin]]
name = "server"

[dependencies]
serde = { version = "1", features = ["derive"] }
tokio = { version = "1", features = ["full"] }
)";
const char* const kMakefile =
    ".PHONY: all run test\nCC ?= cc\nall: bin/app\n\nbin/app: main.c\n"
    "\t$(CC) -o $@ $^\n\nrun: all\n\t./bin/app\n\ntest: all\n\t./t\n";
const char* const kPyproject =
    "[project]\nname = \"app\"\nversion = \"0.1.0\"\n"
    "dependencies = [\"fastapi\", \"uvicorn\"]\n\n"
    "[project.scripts]\napp = \"app.cli:main\"\n";
const char* const kTaskfile =
    "version: '3'\ntasks:\n  default:\n    cmds: [task --list]\n"
    "  build:\n    cmds: [go build ./...]\n";
const char* const kCompose =
    "services:\n  web:\n    build: .\n    ports: ['8080:80']\n"
    "  db:\n    image: postgres:16\n";

using Files = std::vector<std::pair<const char*, const char*>>;
constexpr int kCallsPerMix = 1'000;

const std::vector<Files>& mixes() {
  static const std::vector<Files> all = {
      {{"package.json", kPackageJson}, {"package-lock.json", "{}\n"}},
      {{"Cargo.toml", kCargoToml}},
      {{"Makefile", kMakefile}},
      {{"pyproject.toml", kPyproject}, {"uv.lock", "version = 1\n"}},
      {{"go.mod", "module example.com/app\n\ngo 1.22\n"}, {"Taskfile.yml", kTaskfile}},
      {{"justfile", "build:\n    cargo build\n\nserve port='8080':\n    ./serve\n"}},
      {{"compose.yaml", kCompose}, {"Procfile", "web: gunicorn app:wsgi\n"}},
      {{"package.json", kPackageJson}, {"Makefile", kMakefile}, {"manage.py", "import sys\n"}},
  };
  return all;
}

void writeManifests(const std::vector<std::string>& repositories) {
  for (std::size_t i = 0; i < repositories.size(); ++i) {
    for (const auto& [name, text] : mixes()[i % mixes().size()]) {
      std::ofstream(fs::path(repositories[i]) / name) << text;
    }
  }
}

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Pass {
  double ms = 0;
  std::size_t repositories = 0;
  std::size_t commands = 0;
};

Pass scan(const fs::path& root, bool readManifests) {
  Pass pass;
  mirol::discover::ScanCallbacks callbacks;
  callbacks.Found = [&](const mirol::discover::Repository& repository, const auto&) {
    ++pass.repositories;
    if (readManifests)
      pass.commands += mirol::discover::FindCommands(repository.Path).Commands.size();
  };
  auto start = Clock::now();
  auto counts = mirol::discover::ScanRepositories({root.string()}, {}, callbacks);
  pass.ms = millis(Clock::now() - start);
  if (!counts) {
    std::fprintf(stderr, "scan: %s\n", counts.error().Message().c_str());
    std::exit(1);
  }
  return pass;
}

std::string mixName(const Files& files) {
  std::string name;
  for (const auto& [file, text] : files) name += (name.empty() ? "" : " + ") + std::string(file);
  return name;
}

// What each mix costs on its own, to show where the time goes: the same folder read many times.
void perMix(const std::vector<std::string>& repositories) {
  for (std::size_t m = 0; m < mixes().size(); ++m) {
    auto start = Clock::now();
    for (int i = 0; i < kCallsPerMix; ++i) (void)mirol::discover::FindCommands(repositories[m]);
    double us = millis(Clock::now() - start) * 1000 / kCallsPerMix;
    std::printf("  %7.1f us  %s\n", us, mixName(mixes()[m]).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path tree = argc > 1 ? fs::path(argv[1]) : fs::current_path() / "discover-bench-tree";
  std::vector<std::string> repositories = bench_tree::EnsureTree(tree);
  writeManifests(repositories);
  scan(tree, true);  // warm the cache, manifests included

  std::vector<double> scanTimes, readTimes;
  Pass plain, reading;
  for (int run = 0; run < kRuns; ++run) {
    plain = scan(tree, false);
    scanTimes.push_back(plain.ms);
    reading = scan(tree, true);
    readTimes.push_back(reading.ms);
  }
  double scanMs = median(scanTimes), readMs = median(readTimes);
  double addedPercent = (readMs - scanMs) / scanMs * 100;
  std::printf("scan alone (defaults):                   %8.1f ms  %zu repositories\n", scanMs,
              plain.repositories);
  std::printf(
      "scan + reading each repository's manifests: %5.1f ms  %zu commands found, "
      "%.1f us a repository\n",
      readMs, reading.commands, (readMs - scanMs) * 1000 / reading.repositories);
  std::printf(
      "manifests add to the scan:               %8.1f %%  (goal <= %.0f %%; median of %d, "
      "warm cache)\n",
      addedPercent, kGoalPercent, kRuns);
  std::printf("one repository's manifests read, by the mix it holds:\n");
  perMix(repositories);
  return 0;
}
