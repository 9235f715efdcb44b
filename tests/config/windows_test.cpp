#include <gtest/gtest.h>
#include <windows.h>

#include "config/errors.h"
#include "config/file_ops.h"
#include "config/lock.h"
#include "config/paths.h"
#include "temp_dir.h"

namespace mirol::config {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Runs the lock probe that is built beside this test on lockFile; returns its exit code.
int ProbeLock(const fs::path& lockFile) {
  wchar_t self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  const fs::path probe =
      fs::path(std::wstring(self, length)).parent_path() / "config_lock_probe.exe";
  std::wstring command = L"\"" + probe.wstring() + L"\" \"" + lockFile.wstring() + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(probe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return -1;
  }
  ::WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 3;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

TEST(DirectoryLockWindows, AnotherProcessIsRefusedWhileHeld) {
  TempDir dir;
  const fs::path lockFile = dir / ".mirol.lock";
  auto held = lockDirectory(lockFile);
  ASSERT_TRUE(held) << held.error().Message();
  EXPECT_EQ(ProbeLock(lockFile), 1);
  ASSERT_TRUE(held->Close());
  EXPECT_EQ(ProbeLock(lockFile), 0);
}

// The in-use mapping rests on LockFileEx answering a held byte with ERROR_LOCK_VIOLATION.
TEST(DirectoryLockWindows, HeldByteIsALockViolationForOtherHandles) {
  TempDir dir;
  const fs::path lockFile = dir / ".mirol.lock";
  auto held = lockDirectory(lockFile);
  ASSERT_TRUE(held);
  HANDLE other = ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED at = {};
  EXPECT_FALSE(
      ::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
  // The byte after the locked one is free: the lock covers exactly one byte.
  OVERLAPPED next = {};
  next.Offset = 1;
  EXPECT_TRUE(
      ::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &next));
  ::CloseHandle(other);
}

TEST(LinkFileWindows, HardLinkSharesContentAndRefusesExistingName) {
  TempDir dir;
  WriteAll(dir / "a", "content");
  ASSERT_TRUE(linkFile(dir / "a", dir / "b"));
  EXPECT_EQ(ReadAll(dir / "b"), "content");
  auto again = linkFile(dir / "a", dir / "b");
  ASSERT_FALSE(again);
  EXPECT_TRUE(Is(again.error(), ErrFileExists)) << again.error().Message();
}

TEST(DefaultPathsWindows, UsesRoamingAppData) {
  wchar_t appData[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
  ASSERT_GT(length, 0u);
  auto paths = DefaultPaths();
  ASSERT_TRUE(paths) << paths.error().Message();
  const fs::path root = cleanPath(fs::path(std::wstring(appData, length)));
  EXPECT_EQ(paths->DataDir, fromPath(root / "com.nudra.mirol.go"));
  EXPECT_EQ(paths->LegacyConfig, fromPath(root / "com.nudra.mirol" / "mirol.json"));
}

}  // namespace
}  // namespace mirol::config
