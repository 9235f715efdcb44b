/*
 * Covers behaviour that needs POSIX calls: locking between processes, permission bits of new files
 * and folders, and the default locations taken from the environment. A forked child tries the lock
 * and passes the outcome back as its exit code. The environment tests change variables of the
 * whole test process, so guards put the earlier values back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "config/errors.h"
#include "config/file_ops.h"
#include "config/lock.h"
#include "config/paths.h"
#include "temp_dir.h"

namespace mirol::config {
namespace {

using testing::TempDir;

// Runs body in a child process and returns its exit code.
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  // _exit ends the child without running destructors or exit handlers, so it neither continues the
  // parent's test nor flushes output inherited from it.
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal has no exit code, and -1 cannot be confused with one.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns 0 when locked, 1 when in use and 2 for other failures.
int TryLock(const fs::path& path) {
  auto lock = lockDirectory(path);
  if (lock) return 0;
  return Is(lock.error(), ErrDirectoryInUse) ? 1 : 2;
}

TEST(DirectoryLockLinux, AnotherProcessIsRefusedWhileHeld) {
  TempDir dir;
  const fs::path lockFile = dir / ".mirol.lock";
  auto held = lockDirectory(lockFile);
  ASSERT_TRUE(held);
  EXPECT_EQ(InChild([&] { return TryLock(lockFile); }), 1);
  ASSERT_TRUE(held->Close());
  EXPECT_EQ(InChild([&] { return TryLock(lockFile); }), 0);
}

TEST(DirectoryLockLinux, LockFileIsOwnerOnly) {
  TempDir dir;
  auto held = lockDirectory(dir / ".mirol.lock");
  ASSERT_TRUE(held);
  struct stat info {};
  ASSERT_EQ(::stat((dir / ".mirol.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(MakeDirs, NewFoldersAreOwnerOnly) {
  TempDir dir;
  ASSERT_TRUE(makeDirs(dir / "a" / "b" / "c"));
  for (const char* sub : {"a", "a/b", "a/b/c"}) {
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() / sub).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << sub;
  }
  testing::WriteAll(dir / "file", "x");
  // A regular file in the middle of the path must be an error, whereas folders that already exist
  // are accepted.
  EXPECT_FALSE(makeDirs(dir / "file" / "sub"));
  EXPECT_TRUE(makeDirs(dir / "a" / "b"));
}

// Remembers one variable on construction and restores it on destruction.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~EnvGuard() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  void Set(const char* value) {
    if (value) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; string literals do.
  const char* name_;
  // No value means the variable was unset, which differs from being set to an empty string.
  std::optional<std::string> saved_;
};

TEST(DefaultPaths, UsesAbsoluteXdgConfigHomeElseHomeConfig) {
  EnvGuard xdg("XDG_CONFIG_HOME");
  EnvGuard home("HOME");
  home.Set("/home/someone");
  struct Case {
    const char* xdg;
    std::string root;
  } cases[] = {
      {"/xdg/conf", "/xdg/conf"},
      {nullptr, "/home/someone/.config"},
      {"", "/home/someone/.config"},
      {"relative/conf", "/home/someone/.config"},
  };
  for (const auto& c : cases) {
    xdg.Set(c.xdg);
    auto paths = DefaultPaths();
    ASSERT_TRUE(paths) << c.root;
    EXPECT_EQ(paths->LegacyConfig, c.root + "/com.nudra.mirol/mirol.json");
    EXPECT_EQ(paths->DataDir, c.root + "/com.nudra.mirol.go");
  }
  xdg.Set(nullptr);
  home.Set(nullptr);
  // Without either variable there is no absolute root to build on.
  EXPECT_FALSE(DefaultPaths());
}

}  // namespace
}  // namespace mirol::config
