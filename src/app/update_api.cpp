#include "app/update_api.h"

#include <filesystem>

#include "core/log.h"

namespace mirol::app {

// The updater reaches the page and the window through the attached desktop.
class UpdateApi::Host final : public update::Application {
 public:
  explicit Host(PageEvents& events) : events_(events) {}
  void Emit(std::string_view name, std::string dataJson) override {
    events_.Emit(name, std::move(dataJson));
  }
  void Quit() override {
    if (Desktop* target = events_.Attached()) target->Quit();
  }

 private:
  PageEvents& events_;
};

UpdateApi::UpdateApi(PageEvents& events, const Result<std::string>& version,
                     const std::string& dataDir, update::ManagerOptions options) {
  if (!version) {
    log::Printf("Application version unavailable; updater disabled: {}", version.error());
    return;
  }
  if (options.Engine.LogFile.empty()) {
    options.Engine.LogFile = std::filesystem::path(dataDir) / kUpdateLogFile;
  }
  host_ = std::make_unique<Host>(events);
  auto manager = update::Manager::New(host_.get(), *version, std::move(options));
  if (!manager) {
    log::Printf("Updater initialization failed: {}", manager.error());
    return;
  }
  manager_ = std::move(*manager);
  manager_->StartPeriodicCheck(kFirstUpdateDelay, kUpdateInterval);
}

UpdateApi::~UpdateApi() { StopPeriodicCheck(); }

void UpdateApi::StopPeriodicCheck() {
  if (manager_) manager_->StopPeriodicCheck();
}

Result<update::Status> UpdateApi::CheckForUpdates() {
  if (!manager_) return Fail(ErrUpdateUnavailable);
  return manager_->Check(update::Context::WithTimeout(kUpdateCheckDeadline));
}

Result<update::Status> UpdateApi::DownloadUpdate() {
  if (!manager_) return Fail(ErrUpdateUnavailable);
  return manager_->DownloadAndInstall(update::Context::WithTimeout(kUpdateDownloadDeadline));
}

Status UpdateApi::RestartToUpdate() {
  if (!manager_) return Fail(ErrUpdateUnavailable);
  return manager_->Restart(update::Context::WithTimeout(kUpdateRestartDeadline));
}

Result<update::Status> UpdateApi::UpdateStatus() {
  if (!manager_) return Fail(ErrUpdateUnavailable);
  return manager_->Status();
}

}  // namespace mirol::app
