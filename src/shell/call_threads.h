#pragma once

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace mirol::shell {

// The page's calls, each on a thread of its own so that they run concurrently, and the count
// of those still running, so that the owner can outlast them.
class CallThreads {
 public:
  CallThreads() = default;
  CallThreads(const CallThreads&) = delete;
  CallThreads& operator=(const CallThreads&) = delete;
  ~CallThreads() { JoinAll(); }

  // Runs work on a new thread.
  void Start(std::function<void()> work);

  // Returns once no call is running. A call may need the caller's thread to finish (its reply
  // goes through it), so pump keeps being called while waiting.
  void WaitIdle(const std::function<void()>& pump);

  // Joins every thread started so far. Never from one of the call threads.
  void JoinAll();

 private:
  void finished(std::thread::id id);
  void joinFinished();

  std::mutex mu_;
  std::condition_variable idle_;
  int running_ = 0;
  std::list<std::jthread> threads_;
  std::vector<std::thread::id> done_;
};

}  // namespace mirol::shell
