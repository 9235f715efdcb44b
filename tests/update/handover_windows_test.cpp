// The hand-over on Windows, end to end under the real process and file services: an installed
// stand-in is replaced by its next version while it still runs, or kept when the payload
// cannot start.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "config/temp_dir.h"
#include "read_stream.h"

namespace mirol::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path besideUs(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(std::wstring(self, n)).parent_path() / name;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ReadStream(in);
}

// Runs program with arguments and waits for it; its exit code.
DWORD run(const fs::path& program, const std::wstring& args) {
  std::wstring command = L"\"" + program.wstring() + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.wstring().c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &si, &pi)) {
    return 9999;
  }
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 9998;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

class HandoverWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install = dir.path() / "install";
    staging = install / "mirol-update-test";
    fs::create_directories(staging);
    executable = install / "mirol.exe";
    fs::copy_file(besideUs(L"handover_app_v1.exe"), executable);
    log = install / "handover.log";
    versions = dir.path() / "versions.txt";
    _wputenv_s(L"MIROL_TEST_VERSION_FILE", versions.wstring().c_str());
  }

  DWORD handOver(const fs::path& payload) {
    return run(executable, L"\"" + executable.wstring() + L"\" \"" + payload.wstring() + L"\" \"" +
                               staging.wstring() + L"\" \"" + log.wstring() + L"\"");
  }

  // Waits until the hand-over has started a version; the versions started so far.
  std::string startedVersions() {
    for (int i = 0; i < 300 && read(versions).empty(); ++i) std::this_thread::sleep_for(100ms);
    // The hand-over finishes its clean-up right after the start.
    for (int i = 0; i < 100 && fs::exists(staging); ++i) std::this_thread::sleep_for(100ms);
    return read(versions);
  }

  std::set<std::string> installFolder() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(install)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  config::testing::TempDir dir;
  fs::path install, staging, executable, log, versions;
};

TEST_F(HandoverWindowsTest, TheInstalledExecutableIsReplacedAndTheNewVersionStarts) {
  fs::path payload = staging / "mirol.exe";
  fs::copy_file(besideUs(L"handover_app_v2.exe"), payload);
  ASSERT_EQ(handOver(payload), 0u);
  EXPECT_EQ(startedVersions(), "2\n") << read(log);
  EXPECT_EQ(read(executable), read(besideUs(L"handover_app_v2.exe")));
  EXPECT_EQ(installFolder(), (std::set<std::string>{"handover.log", "mirol.exe"})) << read(log);
}

TEST_F(HandoverWindowsTest, APayloadThatCannotStartLeavesTheOldVersionRunning) {
  fs::path payload = staging / "mirol.exe";
  std::ofstream(payload, std::ios::binary) << "MZ but not a program";
  ASSERT_EQ(handOver(payload), 0u);
  EXPECT_EQ(startedVersions(), "1\n") << read(log);
  EXPECT_EQ(read(executable), read(besideUs(L"handover_app_v1.exe")));
  EXPECT_EQ(installFolder(), (std::set<std::string>{"handover.log", "mirol.exe"})) << read(log);
  EXPECT_NE(read(log).find("the new version did not start"), std::string::npos) << read(log);
}

TEST_F(HandoverWindowsTest, AnEmptyPayloadIsRefusedBeforeTheApplicationQuits) {
  fs::path payload = staging / "mirol.exe";
  std::ofstream(payload, std::ios::binary).close();
  EXPECT_EQ(handOver(payload), 2u);
  EXPECT_EQ(read(executable), read(besideUs(L"handover_app_v1.exe")));
  EXPECT_TRUE(fs::exists(payload));
  EXPECT_EQ(read(versions), "");
}

}  // namespace
}  // namespace mirol::update
