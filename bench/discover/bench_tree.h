// The generated tree of the discovery benchmarks: 200,000 folders holding 2,000 repositories
// and deep node_modules trees, made once and kept between runs.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench_tree {

namespace fs = std::filesystem;

constexpr int kFolders = 200'000;
constexpr int kAreas = 40;
constexpr int kReposPerArea = 50;  // 2,000 repositories
constexpr int kWebsPerArea = 10;   // folders with a node_modules tree, not repositories

const char* const kRepoInside[] = {".git",           ".git/objects",
                                   ".git/refs",      ".git/refs/heads",
                                   ".git/hooks",     "src",
                                   "src/core",       "src/core/detail",
                                   "src/ui",         "src/ui/widgets",
                                   "src/net",        "tests",
                                   "tests/unit",     "tests/data",
                                   "docs",           "docs/guide",
                                   "scripts",        "assets",
                                   "assets/icons",   "examples",
                                   "examples/basic", "tools",
                                   "config",         "include"};

class Tree {
 public:
  explicit Tree(fs::path root) : root_(std::move(root)) {}

  void folder(const fs::path& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      std::perror(path.c_str());
      std::exit(1);
    }
    ++count_;
  }

  // node_modules with five packages, each with lib and, above the last level, its own
  // node_modules: 341 folders for depth 2, nine levels deep.
  void modules(const fs::path& at, int depth) {
    fs::path nm = at / "node_modules";
    folder(nm);
    for (int i = 0; i < 5; ++i) {
      fs::path package = nm / ("pkg" + std::to_string(i));
      folder(package);
      folder(package / "lib");
      if (depth > 0) modules(package, depth - 1);
    }
  }

  std::vector<std::string> Generate() {
    std::vector<std::string> repositories;
    folder(root_);
    for (int a = 0; a < kAreas; ++a) {
      fs::path area = root_ / ("area" + std::to_string(a));
      folder(area);
      for (int r = 0; r < kReposPerArea; ++r) {
        fs::path repo = area / ("repo" + std::to_string(r));
        folder(repo);
        for (const char* inside : kRepoInside) folder(repo / inside);
        repositories.push_back(repo.string());
      }
      for (int w = 0; w < kWebsPerArea; ++w) {
        fs::path web = area / ("web" + std::to_string(w));
        folder(web);
        modules(web, 2);
      }
      folder(area / "archive");
    }
    // Plain folders up to the total, spread over the areas' archives.
    for (int i = 0; count_ < kFolders; ++i) {
      folder(root_ / ("area" + std::to_string(i % kAreas)) / "archive" / std::to_string(i));
    }
    return repositories;
  }

  int Count() const { return count_; }

  // The repositories of a tree made earlier with the same layout.
  std::vector<std::string> Repositories() const {
    std::vector<std::string> repositories;
    for (int a = 0; a < kAreas; ++a) {
      for (int r = 0; r < kReposPerArea; ++r) {
        repositories.push_back(
            (root_ / ("area" + std::to_string(a)) / ("repo" + std::to_string(r))).string());
      }
    }
    return repositories;
  }

 private:
  fs::path root_;
  int count_ = 0;
};

// The tree at path, made when no complete one is there; prints what it holds and returns its
// repositories.
inline std::vector<std::string> EnsureTree(const fs::path& path) {
  Tree generator(path);
  std::vector<std::string> repositories;
  const fs::path complete = path / "complete";
  if (fs::exists(complete)) {
    repositories = generator.Repositories();
    std::printf(
        "tree: %d folders, %zu repositories, node_modules nine levels deep (kept from an "
        "earlier run in %s)\n",
        kFolders, repositories.size(), path.c_str());
    return repositories;
  }
  fs::remove_all(path);
  auto start = std::chrono::steady_clock::now();
  repositories = generator.Generate();
  std::chrono::duration<double> made = std::chrono::steady_clock::now() - start;
  std::ofstream(complete) << "layout 1\n";
  std::printf(
      "tree: %d folders, %zu repositories, node_modules nine levels deep (made in %.1f s "
      "in %s; kept for the next run)\n",
      generator.Count(), repositories.size(), made.count(), path.c_str());
  return repositories;
}

}  // namespace bench_tree
