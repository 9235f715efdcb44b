#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>
#include <thread>
#include <vector>

#include "store_fixture.h"

namespace mirol::config {
namespace {

using testing::AddProject;
using testing::ReadAll;
using testing::WriteAll;
using testing::StoreTest;

// A new configuration starts with the system terminal, but a file that already exists is the
// user's: its command prompt and PowerShell presets stay, also through later changes.
TEST_F(StoreTest, ExistingTerminalsAreNeverReplacedByTheLinuxDefaults) {
  const std::string existing = R"({"terminals":[{"id":"cmd","name":"Command Prompt","kind":"cmd","command":"cmd.exe"},{"id":"powershell","name":"PowerShell","kind":"powershell","command":"powershell.exe"}],"defaultTerminalId":"cmd","terminal":{"kind":"cmd","command":"cmd.exe"}})";
  fs::create_directories(tmp_ / "data");
  WriteAll(ConfigFile(), existing);
  auto store = OpenStore();
  ASSERT_TRUE(store);
  EXPECT_EQ(ReadAll(ConfigFile()), existing);
  auto changed = store->UpdateLatest(AddProject("p1"));
  ASSERT_TRUE(changed);
  auto written = model::Decode(ReadAll(ConfigFile()));
  ASSERT_TRUE(written);
  ASSERT_EQ(written->Terminals.size(), 2u);
  EXPECT_EQ(written->Terminals[0].Command, "cmd.exe");
  EXPECT_EQ(written->DefaultTerminalID, "cmd");
  EXPECT_EQ(written->Terminal, (model::Terminal{"cmd", "cmd.exe"}));
  EXPECT_NE(model::DefaultConfig().Terminals, written->Terminals);
}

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
        if (!opened->store->UpdateLatest(AddProject("k" + std::to_string(n)))) ::_exit(3);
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

// Runs on Linux only: under wine, a GoogleTest program that updates the store from a second
// thread faults inside wine's C runtime, while the same calls outside GoogleTest work there.
TEST_F(StoreTest, ConcurrentUpdatesAreAllKept) {
  auto store = OpenStore();
  ASSERT_TRUE(store);
  constexpr int kThreads = 8;
  constexpr int kEach = 10;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          auto done = store->UpdateLatest(AddProject(fmt::format("t{}-{}", t, i)));
          EXPECT_TRUE(done) << done.error().Message();
        }
      });
    }
  }
  ASSERT_TRUE(store->Close());
  store = OpenStore();
  ASSERT_TRUE(store);
  std::set<std::string> ids;
  auto snapshot = store->Snapshot();
  ASSERT_TRUE(snapshot);
  for (const auto& p : snapshot->Config.Projects) ids.insert(p.ID);
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace mirol::config
