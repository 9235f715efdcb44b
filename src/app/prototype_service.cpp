#include "app/prototype_service.h"

#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "app/activity_log.h"
#include "app/command_handler.h"
#include "app/data_dir.h"
#include "app/endpoint.h"
#include "app/operations.h"
#include "app/version.h"
#include "config/paths.h"
#include "core/log.h"
#include "core/text.h"
#include "core/random.h"
#include "launcher/editor.h"
#include "launcher/terminal.h"
#include "model/json_scanner.h"

namespace mirol::app {

namespace fs = std::filesystem;

namespace {

// A command of the command line holds the data directory for a few milliseconds at a time; an
// application that starts meanwhile waits for it rather than refusing to start.
Result<config::Store::Opened> openWaiting(const std::string& dataDir,
                                          const std::string& legacyConfig,
                                          std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    auto opened = config::Store::Open(dataDir, legacyConfig);
    if (opened || !Is(opened.error(), config::ErrDirectoryInUse) ||
        std::chrono::steady_clock::now() >= deadline) {
      return opened;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

constexpr auto kMcpStopTimeout = std::chrono::seconds(5);
constexpr std::chrono::milliseconds kLockWait{3000};

bool isObjectText(const std::string& json) {
  std::size_t first = json.find_first_not_of(" \t\r\n");
  return first != std::string::npos && json[first] == '{';
}

// The last element of a path, as the page shows it for a folder.
std::string baseName(const std::string& path) {
  if (path.empty()) return ".";
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (trimmed == "/") return "/";
  std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

Result<std::string> readWholeFile(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return Fail(fmt::format("read {}: is a directory", path));
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return Fail(fmt::format("open {}: {}", path, std::generic_category().message(errno)));
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Fail(fmt::format("read {}: input/output error", path));
  return bytes;
}

}  // namespace

tl::expected<std::unique_ptr<PrototypeService>, StartupError> PrototypeService::New() {
  Result<DataLocation> location = ResolveDataLocation();
  if (!location) return tl::unexpected(StartupError{location.error(), {}});
  return NewAt(location->LegacyConfig, location->DataDir, false);
}

tl::expected<std::unique_ptr<PrototypeService>, StartupError> PrototypeService::NewAt(
    const std::string& legacyConfig, const std::string& dataDir, bool validate,
    Options options) {
  if (validate) {
    if (Status valid = config::ValidatePaths(legacyConfig, dataDir); !valid) {
      return tl::unexpected(StartupError{valid.error(), {}});
    }
  }
  auto opened = openWaiting(dataDir, legacyConfig, options.lockWait.value_or(kLockWait));
  if (!opened) return tl::unexpected(configStartupError(dataDir, opened.error()));
  auto token = RandomHex(16);
  if (!token) return tl::unexpected(StartupError{token.error(), {}});

  std::unique_ptr<PrototypeService> service(new PrototypeService());
  service->dataDir = dataDir;
  service->legacyConfig = legacyConfig;
  service->store = std::move(opened->store);
  service->projects = std::make_unique<project::Service>(*service->store);
  service->journal = std::make_unique<project::ActivityJournal>(ActivityFileOf(*service->store));
  service->activity = std::make_unique<project::Activity>(*service->store, *service->journal);
  service->recentLaunches =
      std::make_unique<RecentLaunches>(std::filesystem::path(dataDir) / kRecentLaunchesFile);
  service->fontCatalog = std::make_unique<fonts::Catalog>();
  PrototypeService* self = service.get();
  service->activity->OnRecorded([self](const project::ActivityEntry& entry) {
    self->emit(kActivityRecorded, boost::json::serialize(project::ActivityEntryJson(entry, true)));
  });
  service->mcpServer =
      options.mcp
          ? std::move(options.mcp)
          : newMcpController(
                *service->store, [self] { self->emit(kConfigUpdated, "null"); },
                std::make_shared<CommandHandler>(*self, *token), RecorderOf(*service->activity));
  service->commandToken = std::move(*token);
  service->scans = std::make_unique<DiscoveryScans>(
      [self](const char* name, std::string data) { self->emit(name, std::move(data)); });
  service->startUpdater(options.version ? options.version() : appVersion(),
                        std::move(options.update));
  return service;
}

// The updater reaches the page and the window through the service's attached desktop.
class PrototypeService::UpdateHost final : public update::Application {
 public:
  explicit UpdateHost(PrototypeService& service) : service_(service) {}
  void Emit(std::string_view name, std::string dataJson) override {
    if (Desktop* target = service_.desktop()) target->Emit(name, std::move(dataJson));
  }
  void Quit() override {
    if (Desktop* target = service_.desktop()) target->Quit();
  }

 private:
  PrototypeService& service_;
};

void PrototypeService::startUpdater(const Result<std::string>& version,
                                    update::ManagerOptions options) {
  if (!version) {
    log::Printf("Application version unavailable; updater disabled: {}", version.error());
    return;
  }
  if (options.Engine.LogFile.empty()) {
    options.Engine.LogFile = std::filesystem::path(dataDir) / kUpdateLogFile;
  }
  updateHost = std::make_unique<UpdateHost>(*this);
  auto manager = update::Manager::New(updateHost.get(), *version, std::move(options));
  if (!manager) {
    log::Printf("Updater initialization failed: {}", manager.error());
    return;
  }
  updateManager = std::move(*manager);
  updateManager->StartPeriodicCheck(kFirstUpdateDelay, kUpdateInterval);
}

PrototypeService::~PrototypeService() {
  if (scans) scans->CancelAll();
  if (updateManager) updateManager->StopPeriodicCheck();
}

void PrototypeService::AttachDesktop(Desktop* desktop) { app.store(desktop); }

Desktop* PrototypeService::desktop() { return app.load(); }

void PrototypeService::emit(const char* name, std::string dataJson) {
  if (Desktop* target = desktop()) target->Emit(name, std::move(dataJson));
}

Result<config::Snapshot> PrototypeService::changed(Result<config::Snapshot> result) {
  if (result) emit(kConfigUpdated, "null");
  return result;
}

Result<config::Snapshot> PrototypeService::LoadConfig() { return store->Snapshot(); }

Result<std::string> PrototypeService::LoadConfigJson() {
  // Written from the stored document under the store's lock, without a copy of it; a revision
  // names one document for the life of the process, so its text can be kept until the next.
  return store->Read([this](const model::Config& config, const std::string& revision) {
    std::lock_guard lock(configJsonMu);
    if (configJsonRevision != revision || configJson.empty()) {
      // In ASCII the page's engine keeps the text one byte per character: half the bytes to
      // hand over and to parse on every change than the two it needs for any other text.
      configJson = AsciiJson(SnapshotJson(config, revision));
      configJsonRevision = revision;
    }
    return configJson;
  });
}

Result<config::Snapshot> PrototypeService::SaveConfig(const std::string& configJson,
                                                      const std::string& expected) {
  if (!isObjectText(configJson)) return Fail("config must be an object");
  Result<model::Config> decoded = model::Decode(configJson);
  if (!decoded) return Fail(decoded.error());
  return changed(store->Replace(expected, *decoded));
}

Status PrototypeService::ExportConfig(const std::string& target) {
  return store->Export(target, {legacyConfig});
}

Result<config::Snapshot> PrototypeService::ImportConfig(const std::string& source,
                                                        const std::string& expected) {
  Result<std::string> bytes = readWholeFile(source);
  if (!bytes) {
    return Fail(Error::WithCause("无法读取配置文件: " + bytes.error().Message(), bytes.error()));
  }
  return changed(store->Import(expected, *bytes));
}

namespace {

// The page's text must be exactly one JSON value of the expected kind before it is placed into
// a document: anything more could add members of its own.
Status oneValue(std::string_view text, model::json::Kind kind, std::string_view what,
                std::string_view expected) {
  namespace json = model::json;
  if (json::CheckDocument(text) != json::Validity::kValid) {
    return Fail(fmt::format("{} is not valid JSON", what));
  }
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (json::KindOf(text.substr(first)) != kind) {
    return Fail(fmt::format("{} must be {}", what, expected));
  }
  return {};
}

}  // namespace

Result<std::vector<model::Project>> decodeProjects(const std::string& projectsJson) {
  TRY(oneValue(projectsJson, model::json::Kind::kArray, "projects", "a list"));
  auto decoded = TRY(model::Decode("{\"projects\":" + projectsJson + "}"));
  return std::move(decoded.Projects);
}

namespace {

Result<model::Project> decodeOneProject(const std::string& projectJson) {
  TRY(oneValue(projectJson, model::json::Kind::kObject, "project", "an object"));
  auto projects = TRY(decodeProjects("[" + projectJson + "]"));
  return std::move(projects.front());
}

}  // namespace

Result<config::Snapshot> PrototypeService::CreateProject(const std::string& projectJson) {
  auto project = decodeOneProject(projectJson);
  if (!project) return Fail(project.error());
  return changed(projects->Create(*project));
}

Result<config::Snapshot> PrototypeService::UpdateProject(const std::string& projectJson,
                                                         const std::string& expected) {
  auto project = decodeOneProject(projectJson);
  if (!project) return Fail(project.error());
  return changed(projects->Update(expected, *project));
}

Result<config::Snapshot> PrototypeService::DeleteProject(const std::string& id) {
  return changed(projects->Delete(id));
}

Result<project::ImportResult> PrototypeService::ImportProjects(const std::string& projectsJson) {
  auto decoded = decodeProjects(projectsJson);
  if (!decoded) return Fail(decoded.error());
  auto result = projects->Import(*decoded);
  if (result && result->Added > 0) emit(kConfigUpdated, "null");
  return result;
}

Result<project::ImportResult> PrototypeService::ImportProjectsFromCommandLine(
    const std::string& projectsJson) {
  auto decoded = decodeProjects(projectsJson);
  if (!decoded) return Fail(decoded.error());
  project::Service recorded(activity->UpdaterFor(CommandLineActor(), kAddVerb));
  auto result = recorded.Import(*decoded);
  if (result && result->Added > 0) emit(kConfigUpdated, "null");
  return result;
}

Result<config::Snapshot> PrototypeService::CreateCategory(const std::string& id,
                                                          const std::string& name) {
  return changed(projects->CreateCategory(model::Category{id, name}));
}

Result<config::Snapshot> PrototypeService::RenameCategory(const std::string& id,
                                                          const std::string& name) {
  return changed(projects->RenameCategory(id, name));
}

Result<config::Snapshot> PrototypeService::DeleteCategory(const std::string& id) {
  return changed(projects->DeleteCategory(id));
}

Result<config::Snapshot> PrototypeService::MoveProject(const std::string& projectID,
                                                       const model::OptionalText& categoryID) {
  return changed(projects->MoveProject(projectID, categoryID));
}

Result<config::Snapshot> PrototypeService::ReorderCategories(const std::string& active,
                                                             const std::string& target) {
  return changed(projects->ReorderCategories(active, target));
}

Result<config::Snapshot> PrototypeService::ReorderProjects(const std::string& expected,
                                                           const std::vector<std::string>& visible,
                                                           const std::string& active,
                                                           const std::string& target) {
  return changed(projects->ReorderProjects(expected, visible, active, target));
}

std::vector<DirInfo> PrototypeService::FilterDirs(const std::vector<std::string>& paths) {
  std::vector<DirInfo> dirs;
  for (const std::string& path : paths) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (ec || !fs::is_directory(status)) continue;
    dirs.push_back(DirInfo{path, baseName(path)});
  }
  return dirs;
}

Result<std::vector<fonts::Family>> PrototypeService::ListInstalledFontFamilies() {
  return fontCatalog->List();
}

std::vector<launcher::EditorProposal> PrototypeService::ListInstalledEditors() {
  return launcher::InstalledEditors();
}

std::string PrototypeService::SystemTerminalName() { return launcher::SystemTerminalName(); }

Status PrototypeService::OpenInEditor(const std::string& command,
                                      const std::vector<std::string>& args,
                                      const std::string& path) {
  return launcher::OpenEditor(command, args, path);
}

Status PrototypeService::RunInTerminal(const TerminalConfig& terminal, const std::string& dir,
                                       const std::string& command) {
  return launcher::RunTerminal(terminal.Kind, terminal.Command, dir, command);
}

mcp::Status PrototypeService::GetMCPStatus() { return mcpServer->Status(); }

namespace {

constexpr int kDeepestScan = 64;

bool isFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(discover::ExpandHome(path), ec);
}

}  // namespace

Result<std::string> PrototypeService::StartRepositoryScan(const std::vector<std::string>& roots,
                                                          discover::ScanOptions options) {
  if (roots.empty()) return Fail("choose at least one folder to scan");
  for (const std::string& root : roots) {
    if (!isFolder(root)) return Fail(fmt::format("scan folder not found: {}", root));
  }
  options.MaxDepth = std::clamp(options.MaxDepth, 0, kDeepestScan);
  return scans->Start(roots, std::move(options));
}

void PrototypeService::CancelRepositoryScan(const std::string& id) { scans->Cancel(id); }

Result<PrototypeService::EditorRecents> PrototypeService::ReadEditorRecents() {
  auto places = discover::RecentsPlaces::ForUser();
  if (!places) return Fail(places.error());
  discover::Recents recents = discover::ReadRecents(*places);
  for (const std::string& problem : recents.Problems) log::Printf("Editor recents: {}", problem);
  return EditorRecents{std::move(recents), places->Home};
}

Result<project::ImportResult> PrototypeService::ImportDiscovered(const std::string& projectsJson,
                                                                 const std::string& expected) {
  if (expected.empty()) return Fail(config::ErrRevisionConflict);
  auto decoded = decodeProjects(projectsJson);
  if (!decoded) return Fail(decoded.error());
  auto result = projects->Import(*decoded, expected);
  if (result && result->Added > 0) emit(kConfigUpdated, "null");
  return result;
}

std::vector<std::string> PrototypeService::MissingFolders(const std::vector<std::string>& paths) {
  std::vector<std::string> missing;
  for (const std::string& path : paths) {
    if (!isFolder(path)) missing.push_back(path);
  }
  return missing;
}

std::vector<std::string> PrototypeService::LoadRecentLaunches() { return recentLaunches->Load(); }

Result<std::vector<std::string>> PrototypeService::RecordLaunch(const std::string& projectID) {
  return recentLaunches->Record(projectID);
}

std::vector<project::ActivityEntry> PrototypeService::ListActivity() { return activity->Entries(); }

Result<project::UndoOutcome> PrototypeService::UndoActivity(const std::string& id) {
  auto outcome = activity->Undo(id, WindowActor());
  if (outcome && outcome->Snapshot) emit(kConfigUpdated, "null");
  return outcome;
}

// The command line finds this application through the record; it follows every (re)start,
// since a restart may bind the other port.
void PrototypeService::publishEndpoint() {
  mcp::Status status = mcpServer->Status();
  std::size_t colon = status.address.rfind(':');
  if (!status.available || colon == std::string::npos) return;
  Endpoint endpoint{static_cast<std::uint16_t>(std::stoi(status.address.substr(colon + 1))),
                    commandToken, static_cast<long>(::getpid())};
  if (Status written = WriteEndpoint(dataDir, endpoint); !written) {
    log::Printf("MCP endpoint record: {}", written.error());
  }
}

mcp::Status PrototypeService::RestartMCP() {
  std::lock_guard lock(mcpLifecycle);
  if (mcpClosing) return mcpServer->Status();
  if (Status stopped = mcpServer->Stop(std::chrono::steady_clock::now() + kMcpStopTimeout);
      !stopped) {
    log::Printf("MCP restart stop: {}", stopped.error());
  }
  if (Status started = mcpServer->Start(); !started) {
    log::Printf("MCP restart start: {}", started.error());
  }
  publishEndpoint();
  return mcpServer->Status();
}

Status PrototypeService::reconcileMCP() {
  std::lock_guard lock(mcpLifecycle);
  if (mcpClosing) return Fail("application is closing");
  TRY(mcpServer->Start());
  publishEndpoint();
  return {};
}

Status PrototypeService::close() {
  scans->CancelAll();
  if (updateManager) updateManager->StopPeriodicCheck();
  Status stopped;
  {
    std::lock_guard lock(mcpLifecycle);
    mcpClosing = true;
    RemoveEndpoint(dataDir, static_cast<long>(::getpid()));
    stopped = mcpServer->Stop(std::chrono::steady_clock::now() + kMcpStopTimeout);
  }
  Status closed = store->Close();
  if (stopped && closed) return {};
  if (!stopped && !closed) {
    return Fail(stopped.error().Message() + "\n" + closed.error().Message());
  }
  return Fail(stopped ? closed.error() : stopped.error());
}

Result<std::vector<std::string>> PrototypeService::OpenDialog(
    const shell::DialogOptions& options) {
  Desktop* target = desktop();
  if (target == nullptr) return Fail("the main window is not open");
  auto chosen = target->OpenDialog(options);
  if (!chosen) return chosen;
  if (options.Multiple || chosen->empty()) return chosen;
  return std::vector<std::string>{chosen->front()};
}

Result<std::string> PrototypeService::SaveDialog(const shell::DialogOptions& options) {
  Desktop* target = desktop();
  if (target == nullptr) return Fail("the main window is not open");
  return target->SaveDialog(options);
}

Status PrototypeService::SetWindowBackground(int red, int green, int blue, int alpha) {
  for (int channel : {red, green, blue, alpha}) {
    if (channel < 0 || channel > 255) return Fail("colour channel must be between 0 and 255");
  }
  Desktop* target = desktop();
  if (target == nullptr) return Fail("the main window is not open");
  target->SetBackground(shell::Color{static_cast<std::uint8_t>(red),
                                     static_cast<std::uint8_t>(green),
                                     static_cast<std::uint8_t>(blue),
                                     static_cast<std::uint8_t>(alpha)});
  return {};
}

Result<std::string> PrototypeService::Version() { return appVersion(); }

Result<update::Status> PrototypeService::CheckForUpdates() {
  if (!updateManager) return Fail(ErrUpdateUnavailable);
  return updateManager->Check(update::Context::WithTimeout(kUpdateCheckDeadline));
}

Result<update::Status> PrototypeService::DownloadUpdate() {
  if (!updateManager) return Fail(ErrUpdateUnavailable);
  return updateManager->DownloadAndInstall(update::Context::WithTimeout(kUpdateDownloadDeadline));
}

Status PrototypeService::RestartToUpdate() {
  if (!updateManager) return Fail(ErrUpdateUnavailable);
  return updateManager->Restart(update::Context::WithTimeout(kUpdateRestartDeadline));
}

Result<update::Status> PrototypeService::UpdateStatus() {
  if (!updateManager) return Fail(ErrUpdateUnavailable);
  return updateManager->Status();
}

}  // namespace mirol::app
