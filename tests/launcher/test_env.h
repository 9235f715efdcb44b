#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mirol::launcher::testing {

// Sets (or with an empty value removes) an environment variable of this process.
void setEnv(const std::string& name, const std::string& value);

// Points the system's temporary folder, and with it the launch log, at dir (on Linux also
// $XDG_RUNTIME_DIR, where the log goes first).
void useTempDir(const std::filesystem::path& dir);

// Restores the environment variables a test changes.
class EnvGuard {
 public:
  explicit EnvGuard(std::vector<std::string> names);
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

// A fresh empty folder under the real temporary folder, removed by the destructor.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole text of a file, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Polls for the file to exist and be non-empty, up to seconds.
bool waitForFile(const std::filesystem::path& path, int seconds);

// Polls for the file to hold at least one whole line (its text ends with a line feed).
bool waitForLine(const std::filesystem::path& path, int seconds);

// Polls for ready() to hold, up to seconds.
bool waitFor(const std::function<bool()>& ready, int seconds);

}  // namespace mirol::launcher::testing
