#include "shell/call_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

namespace mirol::shell {
namespace {

// Calls run side by side, and a call that can only end once the owner's thread has served it
// (as a reply posted to the GTK thread) still ends while the owner waits.
TEST(CallThreads, CallsRunTogetherAndWaitingServesTheOwnersThread) {
  constexpr int kCalls = 4;
  CallThreads calls;
  std::latch allStarted(kCalls);
  std::atomic<bool> served{false};
  std::atomic<int> ended{0};
  for (int i = 0; i < kCalls; ++i) {
    calls.Start([&] {
      allStarted.arrive_and_wait();
      while (!served) std::this_thread::yield();
      ++ended;
    });
  }
  int pumps = 0;
  calls.WaitIdle([&] {
    ++pumps;
    served = true;
  });
  EXPECT_EQ(ended, kCalls);
  EXPECT_GE(pumps, 1);
}

TEST(CallThreads, ManySequentialCallsAndAnIdleWait) {
  CallThreads calls;
  calls.WaitIdle([] { FAIL() << "nothing runs, so nothing needs serving"; });
  std::atomic<int> ended{0};
  for (int i = 0; i < 200; ++i) calls.Start([&] { ++ended; });
  calls.WaitIdle([] {});
  calls.JoinAll();
  EXPECT_EQ(ended, 200);
}

}  // namespace
}  // namespace mirol::shell
