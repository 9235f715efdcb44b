#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop.h"
#include "app/discovery.h"
#include "app/mcp_controller.h"
#include "app/recent_launches.h"
#include "app/startup_failure.h"
#include "config/store.h"
#include "core/result.h"
#include "fonts/catalog.h"
#include "launcher/installed_editors.h"
#include "mcp/server.h"
#include "model/config.h"
#include "project/activity.h"
#include "project/activity_journal.h"
#include "project/service.h"
#include "shell/dialogs.h"
#include "update/manager.h"

namespace mirol::app {

inline const Error ErrUpdateUnavailable{"update service unavailable"};

inline constexpr const char* kConfigUpdated = "mirol-config-updated";
inline constexpr const char* kFilesDropped = "mirol-files-dropped";
// After every recorded change, with its activity entry.
inline constexpr const char* kActivityRecorded = "mirol-activity";

// The updater's schedule and the deadlines of its operations.
inline constexpr std::chrono::seconds kFirstUpdateDelay{15};
inline constexpr std::chrono::hours kUpdateInterval{24};
inline constexpr std::chrono::seconds kUpdateCheckDeadline{30};
inline constexpr std::chrono::minutes kUpdateDownloadDeadline{30};
inline constexpr std::chrono::seconds kUpdateRestartDeadline{30};
// Where the hand-over records what it did, beside the configuration.
inline constexpr const char* kUpdateLogFile = "mirol-update.log";

struct DirInfo {
  std::string Path;
  std::string Name;
};

struct TerminalConfig {
  std::string Kind;
  std::string Command;
};

// The one service that the window's page calls. Its operations may run concurrently from the
// bridge's worker threads.
class PrototypeService {
 public:
  struct Options {
    // The MCP server; null: the real loopback server.
    std::unique_ptr<McpController> mcp;
    // The application version for the updater; null: the one built into the executable.
    std::function<Result<std::string>()> version;
    // The updater's settings; the defaults are the build's.
    update::ManagerOptions update;
    // How long start-up waits for a data directory that another process holds; none: the
    // usual few seconds.
    std::optional<std::chrono::milliseconds> lockWait;
  };

  // Resolves the data directory ("MIROL_P0_DATA_DIR" or the per-user default) and opens it.
  static tl::expected<std::unique_ptr<PrototypeService>, StartupError> New();
  static tl::expected<std::unique_ptr<PrototypeService>, StartupError> NewAt(
      const std::string& legacyConfig, const std::string& dataDir, bool validate,
      Options options = {});

  ~PrototypeService();

  // The running application; events reach the page only while it is attached.
  void AttachDesktop(Desktop* desktop);

  const std::string& DataDir() const { return dataDir; }
  const std::string& LegacyConfig() const { return legacyConfig; }

  Result<config::Snapshot> LoadConfig();
  // The JSON of the current snapshot as the page loads it, written once per revision: the page
  // reloads the whole catalogue after every change, its own ones twice.
  Result<std::string> LoadConfigJson();
  // config is the JSON text of a generic object.
  Result<config::Snapshot> SaveConfig(const std::string& configJson, const std::string& expected);
  Status ExportConfig(const std::string& target);
  Result<config::Snapshot> ImportConfig(const std::string& source, const std::string& expected);
  // project(s): JSON text of a generic object / a list of them.
  Result<config::Snapshot> CreateProject(const std::string& projectJson);
  Result<config::Snapshot> UpdateProject(const std::string& projectJson,
                                         const std::string& expected);
  Result<config::Snapshot> DeleteProject(const std::string& id);
  Result<project::ImportResult> ImportProjects(const std::string& projectsJson);
  // The same import made by the command line (`mirol add`), recorded as its change.
  Result<project::ImportResult> ImportProjectsFromCommandLine(const std::string& projectsJson);
  Result<config::Snapshot> CreateCategory(const std::string& id, const std::string& name);
  Result<config::Snapshot> RenameCategory(const std::string& id, const std::string& name);
  Result<config::Snapshot> DeleteCategory(const std::string& id);
  Result<config::Snapshot> MoveProject(const std::string& projectID,
                                       const model::OptionalText& categoryID);
  Result<config::Snapshot> ReorderCategories(const std::string& active, const std::string& target);
  Result<config::Snapshot> ReorderProjects(const std::string& expected,
                                           const std::vector<std::string>& visible,
                                           const std::string& active, const std::string& target);
  std::vector<DirInfo> FilterDirs(const std::vector<std::string>& paths);
  Result<std::vector<fonts::Family>> ListInstalledFontFamilies();
  // The code editors installed on this machine, for the settings to propose.
  std::vector<launcher::EditorProposal> ListInstalledEditors();
  // The terminal that the system terminal preset opens, for the settings to name it.
  std::string SystemTerminalName();
  Status OpenInEditor(const std::string& command, const std::vector<std::string>& args,
                      const std::string& path);
  Status RunInTerminal(const TerminalConfig& terminal, const std::string& dir,
                       const std::string& command);
  mcp::Status GetMCPStatus();
  mcp::Status RestartMCP();
  // Discovery: repository scans report through events (see DiscoveryScans); the editors'
  // recent folders are read at once. Roots must be existing folders ("~" accepted).
  Result<std::string> StartRepositoryScan(const std::vector<std::string>& roots,
                                          discover::ScanOptions options);
  void CancelRepositoryScan(const std::string& id);
  struct EditorRecents {
    discover::Recents Recents;
    std::string Home;
  };
  Result<EditorRecents> ReadEditorRecents();
  // Imports the page's projects in one change, refused when the catalogue is no longer at the
  // expected revision the page marked present folders against.
  Result<project::ImportResult> ImportDiscovered(const std::string& projectsJson,
                                                 const std::string& expected);
  // Those of the paths ("~" accepted) that do not name an existing folder, in input order.
  std::vector<std::string> MissingFolders(const std::vector<std::string>& paths);
  // Project ids, most recently launched first.
  std::vector<std::string> LoadRecentLaunches();
  Result<std::vector<std::string>> RecordLaunch(const std::string& projectID);
  // What agents and the command line changed, newest first, and the undo of one entry.
  std::vector<project::ActivityEntry> ListActivity();
  Result<project::UndoOutcome> UndoActivity(const std::string& id);

  Result<std::vector<std::string>> OpenDialog(const shell::DialogOptions& options);
  Result<std::string> SaveDialog(const shell::DialogOptions& options);
  Status OpenURL(const std::string& url);
  Status RevealPath(const std::string& path);
  Status SetWindowBackground(int red, int green, int blue, int alpha);
  Result<std::string> Version();
  Result<update::Status> CheckForUpdates();
  Result<update::Status> DownloadUpdate();
  Status RestartToUpdate();
  Result<update::Status> UpdateStatus();

  // Starts the MCP server unless shutdown has begun.
  Status reconcileMCP();
  // Stops the MCP server for good and closes the store.
  Status close();

 private:
  PrototypeService() = default;
  Result<config::Snapshot> changed(Result<config::Snapshot> result);
  void emit(const char* name, std::string dataJson);
  Desktop* desktop();
  void startUpdater(const Result<std::string>& version, update::ManagerOptions options);
  void publishEndpoint();

  std::string dataDir;
  std::string legacyConfig;
  std::unique_ptr<config::Store> store;
  // What LoadConfigJson last wrote, and for which revision.
  std::mutex configJsonMu;
  std::string configJsonRevision;
  std::string configJson;
  std::unique_ptr<project::Service> projects;
  std::unique_ptr<project::ActivityJournal> journal;
  std::unique_ptr<project::Activity> activity;
  std::unique_ptr<RecentLaunches> recentLaunches;
  std::unique_ptr<fonts::Catalog> fontCatalog;
  std::mutex mcpLifecycle;
  bool mcpClosing = false;
  std::unique_ptr<McpController> mcpServer;
  std::string commandToken;  // the secret of the command route, published with the endpoint
  std::atomic<Desktop*> app{nullptr};
  class UpdateHost;
  std::unique_ptr<UpdateHost> updateHost;
  std::unique_ptr<update::Manager> updateManager;  // null when the updater is off
  // Last, so that running scans stop before anything they report through goes away.
  std::unique_ptr<DiscoveryScans> scans;
};

// Decodes page records through the strict configuration decoder.
Result<std::vector<model::Project>> decodeProjects(const std::string& projectsJson);

}  // namespace mirol::app
