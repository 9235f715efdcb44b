#include "shell/call_threads.h"

#include <algorithm>
#include <chrono>

namespace mirol::shell {

void CallThreads::Start(std::function<void()> work) {
  joinFinished();
  std::lock_guard lock(mu_);
  ++running_;
  threads_.emplace_back([this, work = std::move(work)] {
    work();
    finished(std::this_thread::get_id());
  });
}

void CallThreads::finished(std::thread::id id) {
  std::lock_guard lock(mu_);
  --running_;
  done_.push_back(id);
  idle_.notify_all();
}

// Threads that have said they are done are joined as new ones start, so that a long session
// does not keep one finished thread per call.
void CallThreads::joinFinished() {
  std::list<std::jthread> ended;
  {
    std::lock_guard lock(mu_);
    for (std::thread::id id : done_) {
      auto it = std::find_if(threads_.begin(), threads_.end(),
                             [id](const std::jthread& t) { return t.get_id() == id; });
      if (it != threads_.end()) ended.splice(ended.end(), threads_, it);
    }
    done_.clear();
  }
  // Joined outside the lock: each of them may still be taking its last step after finished().
}

void CallThreads::WaitIdle(const std::function<void()>& pump) {
  std::unique_lock lock(mu_);
  while (running_ > 0) {
    lock.unlock();
    pump();
    lock.lock();
    idle_.wait_for(lock, std::chrono::milliseconds(20), [this] { return running_ == 0; });
  }
}

void CallThreads::JoinAll() {
  std::list<std::jthread> all;
  {
    std::lock_guard lock(mu_);
    all.swap(threads_);
    done_.clear();
  }
}

}  // namespace mirol::shell
