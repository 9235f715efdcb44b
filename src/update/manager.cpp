#include "update/manager.h"

#include <boost/json.hpp>
#include <cstdlib>

#include "core/log.h"
#include "core/text.h"

namespace mirol::update {
namespace {

constexpr const char* kFeedUrlVariable = "MIROL_UPDATE_FEED_URL";

}  // namespace

std::string StatusJson(const Status& s) {
  boost::json::object out;
  out["state"] = s.State;
  out["currentVersion"] = s.CurrentVersion;
  if (!s.AvailableVersion.empty()) out["availableVersion"] = s.AvailableVersion;
  if (!s.ReleaseName.empty()) out["releaseName"] = s.ReleaseName;
  if (!s.Notes.empty()) out["notes"] = s.Notes;
  if (!s.PublishedAt.empty()) out["publishedAt"] = s.PublishedAt;
  if (s.ArtifactSize != 0) out["artifactSize"] = s.ArtifactSize;
  if (!s.Error.empty()) out["error"] = s.Error;
  if (!s.CheckedAt.empty()) out["checkedAt"] = s.CheckedAt;
  return boost::json::serialize(out);
}

std::string ConfiguredFeedUrl() {
  const char* fromEnvironment = std::getenv(kFeedUrlVariable);
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  return MIROL_UPDATE_FEED_URL;
}

Result<std::unique_ptr<Manager>> Manager::New(Application* app, std::string_view version,
                                              ManagerOptions options) {
  if (!app) return Fail("update: application is nil");
  std::string current(TrimSpace(version));
  if (current.empty()) return Fail("update: current version is empty");
  EngineConfig config = options.Engine;
  if (config.PublicKey.empty()) config.PublicKey = EmbeddedPublicKey();
  if (config.PublicKey.empty()) return Fail("update: embedded public key is empty");
  if (config.FeedUrl.empty()) config.FeedUrl = ConfiguredFeedUrl();
  config.CurrentVersion = current;
  auto engine =
      TRY(update::Engine::New(std::move(config), [app](std::string_view name, std::string data) {
        app->Emit(name, std::move(data));
      }));
  std::unique_ptr<Manager> manager(new Manager());
  if (int removed = engine->RemoveStaleStaging(); removed > 0) {
    manager->options.Log = options.Log;
    manager->log(fmt::format("Removed {} update folder(s) left behind by earlier runs", removed));
  }
  manager->app = app;
  manager->engine = std::move(engine);
  manager->options = std::move(options);
  manager->status.State = "idle";
  manager->status.CurrentVersion = current;
  return manager;
}

Manager::~Manager() { StopPeriodicCheck(); }

std::int64_t Manager::now() const {
  if (options.Now) return options.Now();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void Manager::log(const std::string& line) const {
  if (options.Log) {
    options.Log(line);
  } else {
    log::Line(line);
  }
}

Result<Status> Manager::Check(const Context& context) {
  if (!app || !engine) return Fail("update: manager is nil");
  std::lock_guard checking(checkMu);
  {
    std::lock_guard lock(mu);
    status.State = "checking";
    status.Error.clear();
  }
  auto found = engine->Check(context);
  std::lock_guard lock(mu);
  status.CheckedAt = FormatUtc(now());
  if (!found) {
    status.State = "error";
    status.Error = found.error().Message();
    return Fail(found.error());
  }
  if (const auto& release = *found) {
    status.State = "available";
    status.AvailableVersion = release->Version;
    status.ReleaseName = release->Name;
    status.Notes = release->Notes;
    status.ArtifactSize = release->Artifact.Size;
    status.PublishedAt = release->PublishedAt ? FormatUtc(release->PublishedAt->Seconds) : "";
  } else {
    status.State = "up-to-date";
    status.AvailableVersion.clear();
    status.ReleaseName.clear();
    status.Notes.clear();
    status.PublishedAt.clear();
    status.ArtifactSize = 0;
  }
  return status;
}

Result<Status> Manager::DownloadAndInstall(const Context& context) {
  if (!app || !engine) return Fail("update: manager is nil");
  {
    std::lock_guard lock(mu);
    status.State = "downloading";
    status.Error.clear();
  }
  mirol::Status done = engine->DownloadAndInstall(context);
  std::lock_guard lock(mu);
  status.State = engine->State();
  if (!done) {
    status.State = "error";
    status.Error = done.error().Message();
    return Fail(done.error());
  }
  return status;
}

mirol::Status Manager::Restart(const Context& context) {
  if (!app || !engine) return Fail("update: manager is nil");
  if (mirol::Status handed = engine->Restart(context); !handed) return handed;
  app->Quit();
  return {};
}

void Manager::StartPeriodicCheck(std::chrono::milliseconds initialDelay,
                                 std::chrono::milliseconds interval) {
  if (!app || !engine || interval <= std::chrono::milliseconds::zero()) return;
  std::lock_guard lock(scheduleMu);
  if (scheduleTask) return;
  scheduleTask =
      std::make_unique<std::jthread>([this, initialDelay, interval](std::stop_token stop) {
        runPeriodicCheck(stop, initialDelay, interval);
      });
}

void Manager::StopPeriodicCheck() {
  std::unique_ptr<std::jthread> task;
  {
    std::lock_guard lock(scheduleMu);
    task = std::move(scheduleTask);
  }
  if (!task) return;
  task->request_stop();
  task->join();
}

void Manager::runPeriodicCheck(std::stop_token stop, std::chrono::milliseconds initialDelay,
                               std::chrono::milliseconds interval) {
  std::mutex waitMu;
  std::condition_variable_any wake;
  std::unique_lock lock(waitMu);
  auto waitUntil = [&](std::chrono::steady_clock::time_point when) {
    return !wake.wait_until(lock, stop, when, [] { return false; }) && !stop.stop_requested();
  };
  auto next = std::chrono::steady_clock::now();
  if (initialDelay > std::chrono::milliseconds::zero()) {
    next += initialDelay;
    if (!waitUntil(next)) return;
  }
  while (true) {
    next += interval;
    if (!waitUntil(next)) return;
    backgroundCheck(stop);
  }
}

void Manager::backgroundCheck(const std::stop_token& stop) {
  std::string state = engine->State();
  for (const char* busy : {"checking", "downloading", "verifying", "installing", "ready"}) {
    if (state == busy) return;
  }
  auto checked = Check(Context::WithTimeout(options.BackgroundCheckTimeout, stop));
  if (!checked) {
    if (!stop.stop_requested())
      log(fmt::format("Automatic update check failed: {}", checked.error()));
    return;
  }
  log(fmt::format("Automatic update check: {}", checked->State));
}

Status Manager::Status() const {
  std::lock_guard lock(mu);
  return status;
}

}  // namespace mirol::update
