#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/result.h"
#include "update/context.h"
#include "update/engine.h"

namespace mirol::update {

// The update state as the page sees it.
struct Status {
  std::string State;
  std::string CurrentVersion;
  std::string AvailableVersion;
  std::string ReleaseName;
  std::string Notes;
  std::string PublishedAt;
  std::int64_t ArtifactSize = 0;
  std::string Error;
  std::string CheckedAt;
};
// The JSON form, with the empty fields left out.
std::string StatusJson(const Status& status);

// What the manager needs of the desktop application.
class Application {
 public:
  virtual ~Application() = default;
  virtual void Emit(std::string_view name, std::string dataJson) = 0;
  // Asks the application to quit through its normal shutdown.
  virtual void Quit() = 0;
};

// The build's settings: the feed URL (the environment variable "MIROL_UPDATE_FEED_URL" takes
// precedence) and the embedded public key.
std::string ConfiguredFeedUrl();
std::string_view EmbeddedPublicKey();

struct ManagerOptions {
  // The engine's settings apart from the version; empty feed URL and key take the build's.
  EngineConfig Engine;
  std::chrono::milliseconds BackgroundCheckTimeout{30'000};
  // The diagnostic log; null: the process's standard log.
  std::function<void(const std::string&)> Log;
  // The current time for CheckedAt, in seconds since 1970; null: the system clock.
  std::function<std::int64_t()> Now;
};

// The front of the updater: checks, downloads and restarts for the desktop service, and the
// periodic background check.
class Manager {
 public:
  static Result<std::unique_ptr<Manager>> New(Application* app, std::string_view version,
                                              ManagerOptions options = {});
  ~Manager();

  Result<update::Status> Check(const Context& context);
  Result<update::Status> DownloadAndInstall(const Context& context);
  mirol::Status Restart(const Context& context);
  void StartPeriodicCheck(std::chrono::milliseconds initialDelay,
                          std::chrono::milliseconds interval);
  void StopPeriodicCheck();
  update::Status Status() const;

  update::Engine& Engine() { return *engine; }

 private:
  Manager() = default;
  void runPeriodicCheck(std::stop_token stop, std::chrono::milliseconds initialDelay,
                        std::chrono::milliseconds interval);
  void backgroundCheck(const std::stop_token& stop);
  std::int64_t now() const;
  void log(const std::string& line) const;

  Application* app = nullptr;
  std::unique_ptr<update::Engine> engine;
  ManagerOptions options;

  mutable std::mutex mu;  // guards status
  std::mutex checkMu;     // serialises checks
  update::Status status;

  std::mutex scheduleMu;  // guards the schedule
  std::unique_ptr<std::jthread> scheduleTask;
};

}  // namespace mirol::update
