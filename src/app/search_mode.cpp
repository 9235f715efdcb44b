// A result chosen in the desktop's search does what the card's buttons do: the default
// preset in the launch terminal, or the project's editor.
#include "app/search_mode.h"

#include <glib.h>

#include <cstdlib>
#include <filesystem>

#include "app/cli_catalogue.h"
#include "app/cli_messages.h"
#include "app/data_dir.h"
#include "app/launch_record.h"
#include "config/store.h"
#include "core/log.h"
#include "core/text.h"
#include "launcher/editor.h"
#include "launcher/terminal.h"
#include "search/service.h"

namespace mirol::app {
namespace {

namespace fs = std::filesystem;

constexpr auto kRecordWait = std::chrono::seconds(2);

Status launch(const model::Config& config, const model::Project& project) {
  const model::LaunchPreset* preset = DefaultPreset(project);
  if (preset == nullptr || TrimSpace(preset->Command).empty()) {
    return Fail(Say(LanguageOf(config), "launchCommandEmpty"));
  }
  model::Terminal terminal = LaunchTerminal(config);
  return launcher::RunTerminal(terminal.Kind, terminal.Command, project.Path, preset->Command,
                               LaunchTitle(project, *preset));
}

Status openInEditor(const model::Config& config, const model::Project& project) {
  const model::Editor* editor = ProjectEditor(config, project);
  if (editor == nullptr) return Fail(Say(LanguageOf(config), "editorNotConfigured"));
  return launcher::OpenEditor(editor->Command, editor->Args, project.Path);
}

// The window of this same executable; it finds the running one through the store's lock.
Status showWindow() {
  std::error_code ec;
  std::string self = fs::read_symlink("/proc/self/exe", ec).string();
  if (ec) return Fail("find own executable: " + ec.message());
  gchar* argv[] = {self.data(), nullptr};
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr,
                     &error)) {
    std::string message = error->message;
    g_error_free(error);
    return Fail("start window: " + message);
  }
  return {};
}

}  // namespace

int RunSearchMode() {
  Result<DataLocation> location = ResolveDataLocation();
  if (!location) {
    log::Printf("search: {}", location.error());
    return 1;
  }
  search::ServiceSettings settings;
  settings.ConfigPath = (fs::path(location->DataDir) / config::kConfigFileName).string();
  // Like a launch from its card, a launch from the desktop's search moves the project up in
  // the palette's recent launches. The desktop waits for the answer, so the record waits less
  // for the writer than the command line does.
  auto launchAndRecord = [dir = *location](const model::Config& config,
                                           const model::Project& project) -> Status {
    TRY(launch(config, project));
    RecordLaunch(dir, project.ID, kRecordWait);
    return {};
  };
  auto hasEditor = [](const model::Config& config, const model::Project& project) {
    return ProjectEditor(config, project) != nullptr;
  };
  settings.Do = {launchAndRecord, openInEditor, hasEditor, showWindow};
  if (const char* idle = std::getenv("MIROL_SEARCH_IDLE_MS"); idle != nullptr && *idle != '\0') {
    // A value that is not a positive number keeps the default rather than leaving at once.
    if (int ms = std::atoi(idle); ms > 0) settings.IdleExit = std::chrono::milliseconds(ms);
  }
  return search::RunSearchService(settings);
}

}  // namespace mirol::app
