/*
 * Isolates launcher tests from the real environment and waits for what launched processes write.
 * The guards undo their changes in destructors, and both file waits are conditions handed to one
 * polling loop.
 */
#include "launcher/test_env.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/random.h"

namespace mirol::launcher::testing {

EnvGuard::EnvGuard(std::vector<std::string> names) {
  for (std::string& name : names) {
    // An absent variable is saved as "", which setEnv turns back into a removal on restore.
    const char* value = std::getenv(name.c_str());
    saved_.emplace_back(std::move(name), value ? value : "");
  }
}

EnvGuard::~EnvGuard() {
  for (const auto& [name, value] : saved_) setEnv(name, value);
}

ScratchDir::ScratchDir() {
  path_ = std::filesystem::temp_directory_path() / ("mirol-launcher-test-" + *RandomHex(8));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps the destructor from throwing when a file cannot be removed.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool waitFor(const std::function<bool()>& ready, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A last check catches a condition that came true during the final sleep, and gives a wait of 0
  // seconds one try.
  return ready();
}

bool waitForFile(const std::filesystem::path& path, int seconds) {
  return waitFor(
      [&] {
        std::error_code ec;
        // On failure file_size returns the largest value of its type, which is above 0, so ec has
        // to be tested too.
        return std::filesystem::file_size(path, ec) > 0 && !ec;
      },
      seconds);
}

bool waitForLine(const std::filesystem::path& path, int seconds) {
  return waitFor([&] { return readFile(path).ends_with('\n'); }, seconds);
}

}  // namespace mirol::launcher::testing
