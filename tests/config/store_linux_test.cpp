#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "store_fixture.h"

namespace mirol::config {
namespace {

using testing::AddProject;
using testing::StoreTest;

TEST_F(StoreTest, AnotherProcessCannotOpenWhileStoreIsOpen) {
  auto probe = [this] {
    const pid_t pid = ::fork();
    if (pid == 0) {
      auto opened = Store::Open(DataDir(), "");
      ::_exit(opened ? 0 : Is(opened.error(), ErrDirectoryInUse) ? 1 : 2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  auto store = OpenStore();
  ASSERT_TRUE(store);
  EXPECT_EQ(probe(), 1);
  ASSERT_TRUE(store->Close());
  EXPECT_EQ(probe(), 0);
}

// A writer killed at any moment leaves either the previous or the next complete file, and
// its lock dies with it.
TEST_F(StoreTest, KilledWriterLeavesAWrittenState) {
  std::mt19937 random(std::random_device{}());
  std::size_t lastCount = 0;
  for (int round = 0; round < 40; ++round) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      auto opened = Store::Open(DataDir(), "");
      if (!opened) ::_exit(2);
      for (;;) {
        const auto n = opened->store->Snapshot()->Config.Projects.size();
        if (!opened->store->Update("", AddProject("k" + std::to_string(n)))) ::_exit(3);
      }
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(2000, 40000)(random));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself, status " << status;

    auto opened = Store::Open(DataDir(), "");
    ASSERT_TRUE(opened) << opened.error().Message();
    const auto projects = opened->store->Snapshot()->Config.Projects;
    // Every written state is k0..k(n-1); the count never goes back.
    for (std::size_t i = 0; i < projects.size(); ++i) {
      ASSERT_EQ(projects[i].ID, "k" + std::to_string(i)) << "round " << round;
    }
    EXPECT_GE(projects.size(), lastCount);
    lastCount = projects.size();
  }
  EXPECT_GT(lastCount, 0u);
}

}  // namespace
}  // namespace mirol::config
