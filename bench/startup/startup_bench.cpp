// Start-up benchmark: time from exec to the page's first bridge call, and the idle memory of
// the process with its WebKit helpers (total PSS 5 s after exec), for Mirol and for a bare
// GTK 4 + WebKitGTK window with a static page (the floor), under each rendering setting.
// Beside the PSS it prints the anonymous part alone: the file-backed part of PSS (WebKit's and
// JavaScriptCore's libraries, fonts) shrinks with every other process on the machine that maps
// the same files, so on a shared machine it moves between runs; the anonymous part does not.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- startup_bench [runs] [setting]
//
// With a setting's name (as printed in the first column) only that setting is measured.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Sample {
  std::optional<double> startMs;  // exec -> first bridge call
  double pssMiB = 0;
  double anonMiB = 0;  // the anonymous part of pssMiB
};

std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    out[std::stoi(name)] = ppid;
  }
  return out;
}

std::vector<pid_t> tree(pid_t root) {
  std::map<pid_t, pid_t> parent = parents();
  std::vector<pid_t> found{root};
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const auto& [pid, ppid] : parent) {
      if (ppid == found[i]) found.push_back(pid);
    }
  }
  return found;
}

struct Memory {
  double pssKiB = 0;
  double anonKiB = 0;
};

Memory memoryOf(pid_t pid) {
  Memory memory;
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("Pss:", 0) == 0) memory.pssKiB = std::stod(line.substr(4));
    if (line.rfind("Pss_Anon:", 0) == 0) memory.anonKiB = std::stod(line.substr(9));
  }
  return memory;
}

Sample runOnce(const std::string& program, const std::map<std::string, std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    if (extra.count(text.substr(0, text.find('='))) == 0) env.push_back(text);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  Clock::time_point start = Clock::now();
  int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  Sample sample;
  if (spawned != 0) {
    close(pipeFds[0]);
    return sample;
  }

  std::string seen;
  auto idleAt = start + std::chrono::seconds(5);
  auto giveUp = start + std::chrono::seconds(40);
  while (Clock::now() < giveUp && (!sample.startMs || Clock::now() < idleAt)) {
    pollfd fd{pipeFds[0], POLLIN, 0};
    if (poll(&fd, 1, 50) > 0) {
      char buffer[4096];
      ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
      if (!sample.startMs && seen.find("first bridge call") != std::string::npos) {
        sample.startMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      }
    }
  }
  std::vector<pid_t> processes = tree(pid);
  for (pid_t member : processes) {
    Memory memory = memoryOf(member);
    sample.pssMiB += memory.pssKiB / 1024.0;
    sample.anonMiB += memory.anonKiB / 1024.0;
  }

  kill(pid, SIGTERM);
  for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (pid_t member : processes) kill(member, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(pipeFds[0]);
  return sample;
}

// The goals: Mirol's start time and idle memory against the bare window's in the same run,
// and its idle memory on its own.
constexpr double kStartRatioGoal = 1.15;
constexpr double kMemoryRatioGoal = 1.15;
constexpr double kMemoryGoalMiB = 220;

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fprintf(stderr, "needs a display: xvfb-run -a dbus-run-session -- %s [runs]\n", argv[0]);
    return 2;
  }
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string mirol = MIROL_APP_PATH;
  const std::string floor = MIROL_FLOOR_PATH;

  struct Setting {
    const char* name;
    std::map<std::string, std::string> env;
  };
  const std::vector<Setting> settings{
      {"default", {}},
      {"GSK_RENDERER=cairo", {{"GSK_RENDERER", "cairo"}}},
      {"WEBKIT_DISABLE_DMABUF_RENDERER=1", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
      {"both", {{"GSK_RENDERER", "cairo"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
      // Mirol's own default without a GPU, which it also picks for itself in every setting above
      // on such a machine: only here does the floor run the same way, without GTK's GL context.
      {"both+GDK_DEBUG=gl-disable",
       {{"GSK_RENDERER", "cairo"},
        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
        {"GDK_DEBUG", "gl-disable"}}},
  };

  const std::string only = argc > 2 ? argv[2] : "";
  std::printf("Without a GPU Mirol runs as in the last setting whatever the setting says; the floor "
              "takes each setting as given.\n");
  std::printf("%-34s %-6s %12s %12s %12s\n", "setting", "what", "start ms", "PSS MiB",
              "anon MiB");
  for (const Setting& setting : settings) {
    if (!only.empty() && only != setting.name) continue;
    std::map<std::string, std::vector<double>> starts, memory, anon;
    for (int run = 0; run < runs; ++run) {
      for (const std::string& program : {floor, mirol}) {
        std::string what = program == floor ? "floor" : "mirol";
        fs::path dataDir = fs::temp_directory_path() /
                           ("mirol-startup-bench-" + std::to_string(getpid()) + "-" + what +
                            std::to_string(run));
        fs::remove_all(dataDir);
        std::map<std::string, std::string> env = setting.env;
        env["G_MESSAGES_DEBUG"] = "mirol";
        env["MIROL_P0_DATA_DIR"] = dataDir.string();
        Sample sample = runOnce(program, env);
        fs::remove_all(dataDir);
        if (sample.startMs) starts[what].push_back(*sample.startMs);
        memory[what].push_back(sample.pssMiB);
        anon[what].push_back(sample.anonMiB);
      }
    }
    for (const char* what : {"floor", "mirol"}) {
      std::string start =
          starts[what].empty() ? "no call" : std::to_string(static_cast<int>(median(starts[what])));
      std::printf("%-34s %-6s %12s %12.1f %12.1f\n", setting.name, what, start.c_str(),
                  median(memory[what]), median(anon[what]));
    }
    const double pss = median(memory["mirol"]);
    const double pssRatio = pss / median(memory["floor"]);
    const double anonRatio = median(anon["mirol"]) / median(anon["floor"]);
    if (!starts["floor"].empty() && !starts["mirol"].empty()) {
      const double startRatio = median(starts["mirol"]) / median(starts["floor"]);
      std::printf("%-34s %-6s %12.2fx %11.2fx %11.2fx\n", setting.name, "ratio", startRatio,
                  pssRatio, anonRatio);
      std::printf("%-34s goals: start <= %.2fx %s; PSS <= %.2fx %s, <= %.0f MiB %s\n", "",
                  kStartRatioGoal, verdict(startRatio <= kStartRatioGoal), kMemoryRatioGoal,
                  verdict(pssRatio <= kMemoryRatioGoal), kMemoryGoalMiB,
                  verdict(pss <= kMemoryGoalMiB));
    }
    std::fflush(stdout);
  }
  return 0;
}
