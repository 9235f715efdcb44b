// The cost of finding the installed editors when the settings open, on a desktop with 500
// application entries (goal: < 50 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "launcher/installed_editors_linux.h"

namespace {

namespace fs = std::filesystem;
using mirol::launcher::EditorSearchRoots;
using mirol::launcher::InstalledEditors;

constexpr int kEntries = 500;

void write(const fs::path& file, const std::string& text, bool executable = false) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
  if (executable) fs::permissions(file, fs::perms::owner_all);
}

// A desktop of ordinary applications (a typical entry: names in a dozen languages, actions),
// a few editors among them, and a PATH of eight folders.
struct Desktop {
  fs::path root = fs::temp_directory_path() / ("mirol-editors-bench-" + std::to_string(getpid()));
  EditorSearchRoots roots;

  Desktop() {
    std::string names;
    for (const char* lang : {"de", "fr", "es", "it", "ja", "ko", "pt_BR", "ru", "zh_CN", "zh_TW"}) {
      names += std::string("Name[") + lang + "]=Application\nComment[" + lang +
               "]=Does what an application does, in this language\n";
    }
    const fs::path dirs[] = {root / "home/applications", root / "usr/share/applications",
                             root / "flatpak/applications", root / "snap/applications"};
    for (int i = 0; i < kEntries; ++i) {
      const fs::path& dir = dirs[i % 4];
      std::string exec = "/usr/bin/app" + std::to_string(i) + " %U";
      if (i % 50 == 0) exec = "flatpak run org.example.App" + std::to_string(i);
      write(dir / ("org.example.App" + std::to_string(i) + ".desktop"),
            "[Desktop Entry]\nType=Application\nName=App\n" + names + "Exec=" + exec +
                "\nIcon=app\nCategories=Utility;\nMimeType=text/plain;\n\n"
                "[Desktop Action new-window]\nName=New Window\nExec=app --new-window\n");
    }
    write(root / "opt/code/code", "#!/bin/sh\n", true);
    write(dirs[1] / "code.desktop",
          "[Desktop Entry]\nType=Application\nName=Code\nExec=" + (root / "opt/code/code").string() +
              " %F\n");
    write(root / "bin3/zed", "#!/bin/sh\n", true);
    for (int d = 0; d < 8; ++d) {
      fs::path bin = root / ("bin" + std::to_string(d));
      for (int i = 0; i < 40; ++i) write(bin / ("tool" + std::to_string(i)), "", true);
      roots.pathDirs.push_back(bin.string());
    }
    roots.applicationDirs.assign(std::begin(dirs), std::end(dirs));
    roots.toolboxScripts = root / "home/JetBrains/Toolbox/scripts";
  }
  ~Desktop() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Desktop* desktop = nullptr;

void BM_InstalledEditors(benchmark::State& state) {
  std::size_t found = 0;
  for (auto _ : state) {
    auto proposals = InstalledEditors(desktop->roots);
    found = proposals.size();
    benchmark::DoNotOptimize(proposals);
  }
  state.counters["editors"] = static_cast<double>(found);
}
BENCHMARK(BM_InstalledEditors)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        median_ = run.GetAdjustedRealTime();
      }
    }
  }
  void PrintGoal() const {
    std::printf("\nInstalled editors with %d desktop entries, median wall time: %.2f ms "
                "(goal: < 50 ms)\n",
                kEntries, median_);
  }

 private:
  double median_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Desktop fixture;
  desktop = &fixture;
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintGoal();
  benchmark::Shutdown();
  return 0;
}
