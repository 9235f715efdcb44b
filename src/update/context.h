#pragma once

#include <chrono>
#include <stop_token>
#include <utility>

namespace mirol::update {

// What a caller gives an operation to bound it: a deadline and a way to cancel it early.
struct Context {
  std::stop_token stop;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();

  static Context WithTimeout(std::chrono::milliseconds limit, std::stop_token stop = {}) {
    return Context{std::move(stop), std::chrono::steady_clock::now() + limit};
  }
  bool Done() const {
    return stop.stop_requested() || std::chrono::steady_clock::now() >= deadline;
  }
};

}  // namespace mirol::update
