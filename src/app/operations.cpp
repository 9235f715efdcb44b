#include "app/operations.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace mirol::app {

namespace json = boost::json;

namespace {

// The arguments of one call, decoded on demand.
class Args {
 public:
  Args(const shell::Call& call) : call_(call) {}

  const std::string& raw(std::size_t i) const {
    static const std::string kNull = "null";
    return i < call_.Args.size() ? call_.Args[i] : kNull;
  }

  Result<json::value> value(std::size_t i) const {
    boost::system::error_code ec;
    json::value parsed = json::parse(raw(i), ec);
    if (ec) return Fail(fmt::format("argument {} of {} is not valid JSON", i + 1, call_.Method));
    return parsed;
  }

  Result<std::string> text(std::size_t i) const {
    auto v = value(i);
    if (!v) return Fail(v.error());
    if (v->is_null()) return std::string();
    if (!v->is_string()) return Fail(mismatch(i, "a text"));
    return std::string(v->get_string());
  }

  Result<model::OptionalText> optionalText(std::size_t i) const {
    auto v = value(i);
    if (!v) return Fail(v.error());
    if (v->is_null()) return model::OptionalText();
    if (!v->is_string()) return Fail(mismatch(i, "a text or null"));
    return model::OptionalText(std::string(v->get_string()));
  }

  Result<std::vector<std::string>> texts(std::size_t i) const {
    auto v = value(i);
    if (!v) return Fail(v.error());
    std::vector<std::string> out;
    if (v->is_null()) return out;
    if (!v->is_array()) return Fail(mismatch(i, "a list of texts"));
    for (const json::value& item : v->get_array()) {
      if (!item.is_string()) return Fail(mismatch(i, "a list of texts"));
      out.emplace_back(item.get_string());
    }
    return out;
  }

  Result<int> integer(std::size_t i) const {
    auto v = value(i);
    if (!v) return Fail(v.error());
    if (v->is_int64()) return clamp(v->get_int64());
    if (v->is_uint64()) return clamp(static_cast<std::int64_t>(std::min<std::uint64_t>(v->get_uint64(), 1u << 30)));
    if (v->is_double() && std::trunc(v->get_double()) == v->get_double() &&
        std::fabs(v->get_double()) < 1e9) {
      return static_cast<int>(v->get_double());
    }
    return Fail(mismatch(i, "an integer"));
  }

  Result<json::object> object(std::size_t i) const {
    auto v = value(i);
    if (!v) return Fail(v.error());
    if (v->is_null()) return json::object();
    if (!v->is_object()) return Fail(mismatch(i, "an object"));
    return v->get_object();
  }

 private:
  static int clamp(std::int64_t n) {
    return static_cast<int>(std::max<std::int64_t>(std::min<std::int64_t>(n, 1 << 30), -(1 << 30)));
  }
  std::string mismatch(std::size_t i, std::string_view what) const {
    return fmt::format("argument {} of {} must be {}", i + 1, call_.Method, what);
  }
  const shell::Call& call_;
};

std::string jsonText(std::string_view text) { return json::serialize(json::string(text)); }

std::string nothing() { return "null"; }

Result<std::string> snapshotResult(const Result<config::Snapshot>& snapshot) {
  if (!snapshot) return Fail(snapshot.error());
  return SnapshotJson(*snapshot);
}

Result<std::string> statusResult(const Status& status) {
  if (!status) return Fail(status.error());
  return nothing();
}

Result<std::string> updateStatusResult(const Result<update::Status>& status) {
  if (!status) return Fail(status.error());
  return update::StatusJson(*status);
}

std::string stringsJson(const std::vector<std::string>& items) {
  json::array array;
  for (const std::string& item : items) array.emplace_back(item);
  return json::serialize(array);
}

Result<shell::DialogOptions> dialogOptions(const json::object& object) {
  shell::DialogOptions options;
  auto flag = [&](std::string_view key, bool& out) -> Status {
    const json::value* v = object.if_contains(key);
    if (v == nullptr || v->is_null()) return {};
    if (!v->is_bool()) return Fail(fmt::format("dialog option {} must be true or false", key));
    out = v->get_bool();
    return {};
  };
  if (auto ok = flag("directory", options.Directory); !ok) return Fail(ok.error());
  if (auto ok = flag("multiple", options.Multiple); !ok) return Fail(ok.error());
  if (const json::value* v = object.if_contains("defaultPath"); v != nullptr && !v->is_null()) {
    if (!v->is_string()) return Fail("dialog option defaultPath must be a text");
    options.DefaultPath = std::string(v->get_string());
  }
  if (const json::value* v = object.if_contains("filters"); v != nullptr && !v->is_null()) {
    if (!v->is_array()) return Fail("dialog option filters must be a list");
    for (const json::value& item : v->get_array()) {
      if (!item.is_object()) return Fail("dialog filter must be an object");
      shell::FileFilter filter;
      const json::object& entry = item.get_object();
      if (const json::value* name = entry.if_contains("name"); name && name->is_string()) {
        filter.Name = std::string(name->get_string());
      }
      if (const json::value* exts = entry.if_contains("extensions"); exts && exts->is_array()) {
        for (const json::value& ext : exts->get_array()) {
          if (!ext.is_string()) return Fail("dialog filter extensions must be texts");
          filter.Extensions.emplace_back(ext.get_string());
        }
      }
      options.Filters.push_back(std::move(filter));
    }
  }
  return options;
}

Result<std::string> importResult(const Result<project::ImportResult>& result) {
  if (!result) return Fail(result.error());
  return "{\"snapshot\":" + SnapshotJson(result->Snapshot) +
         ",\"added\":" + std::to_string(result->Added) + "}";
}

// {maxDepth, skippedNames}; a missing member keeps its default.
Result<discover::ScanOptions> scanOptions(const json::object& object) {
  discover::ScanOptions options;
  if (const json::value* depth = object.if_contains("maxDepth"); depth && !depth->is_null()) {
    if (!depth->is_number()) return Fail("scan option maxDepth must be a number");
    options.MaxDepth = static_cast<int>(std::clamp(depth->to_number<double>(), -1.0, 1000.0));
  }
  if (const json::value* names = object.if_contains("skippedNames"); names && !names->is_null()) {
    if (!names->is_array()) return Fail("scan option skippedNames must be a list of texts");
    options.SkippedNames.clear();
    for (const json::value& name : names->get_array()) {
      if (!name.is_string()) return Fail("scan option skippedNames must be a list of texts");
      if (!name.get_string().empty()) options.SkippedNames.emplace_back(name.get_string());
    }
  }
  return options;
}

void addDiscoveryOperations(auto& add) {
  add("start_repository_scan", "StartRepositoryScan",
      [](PrototypeService& s, const Args& a) -> Result<std::string> {
        auto roots = TRY(a.texts(0));
        auto object = TRY(a.object(1));
        auto options = TRY(scanOptions(object));
        auto id = TRY(s.StartRepositoryScan(roots, std::move(options)));
        return jsonText(id);
      });
  add("cancel_repository_scan", "CancelRepositoryScan",
      [](PrototypeService& s, const Args& a) -> Result<std::string> {
        auto id = TRY(a.text(0));
        s.CancelRepositoryScan(id);
        return nothing();
      });
  add("read_editor_recents", "ReadEditorRecents",
      [](PrototypeService& s, const Args&) -> Result<std::string> {
        auto recents = TRY(s.ReadEditorRecents());
        return RecentsJson(recents.Recents, recents.Home);
      });
  add("import_discovered", "ImportDiscovered",
      [](PrototypeService& s, const Args& a) -> Result<std::string> {
        auto expected = TRY(a.text(1));
        return importResult(s.ImportDiscovered(a.raw(0), expected));
      });
  add("missing_folders", "MissingFolders",
      [](PrototypeService& s, const Args& a) -> Result<std::string> {
        auto paths = TRY(a.texts(0));
        return stringsJson(s.MissingFolders(paths));
      });
}

std::string activityJson(const std::vector<project::ActivityEntry>& entries) {
  json::array list;
  list.reserve(entries.size());
  for (const auto& entry : entries) list.emplace_back(project::ActivityEntryJson(entry, true));
  return json::serialize(json::object{{"entries", std::move(list)}});
}

Result<std::string> undoResult(const Result<project::UndoOutcome>& outcome) {
  if (!outcome) return Fail(outcome.error());
  if (outcome->Snapshot)
    return "{\"ok\":true,\"snapshot\":" + SnapshotJson(*outcome->Snapshot) + "}";
  json::array conflicts;
  for (const auto& c : outcome->Conflicts) {
    conflicts.emplace_back(json::object{{"kind", c.Kind}, {"id", c.ID}, {"name", c.Name}});
  }
  return json::serialize(json::object{{"ok", false}, {"conflicts", std::move(conflicts)}});
}

void addActivityOperations(auto& add) {
  add("list_activity", "ListActivity", [](PrototypeService& s, const Args&) -> Result<std::string> {
    return activityJson(s.ListActivity());
  });
  add("undo_activity", "UndoActivity",
      [](PrototypeService& s, const Args& a) -> Result<std::string> {
        auto id = TRY(a.text(0));
        return undoResult(s.UndoActivity(id));
      });
}

using Operation = std::function<Result<std::string>(PrototypeService&, const Args&)>;

const std::unordered_map<std::string_view, Operation>& operations() {
  static const std::unordered_map<std::string_view, Operation> table = [] {
    std::unordered_map<std::string_view, Operation> t;
    auto add = [&t](std::string_view operation, std::string_view method, Operation op) {
      t.emplace(operation, op);
      t.emplace(method, std::move(op));
    };
    add("load_config", "LoadConfig",
        [](PrototypeService& s, const Args&) { return s.LoadConfigJson(); });
    add("save_config", "SaveConfig", [](PrototypeService& s, const Args& a) -> Result<std::string> {
      auto expected = TRY(a.text(1));
      return snapshotResult(s.SaveConfig(a.raw(0), expected));
    });
    add("export_config", "ExportConfig",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto target = TRY(a.text(0));
          return statusResult(s.ExportConfig(target));
        });
    add("import_config", "ImportConfig",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto source = TRY(a.text(0));
          auto expected = TRY(a.text(1));
          return snapshotResult(s.ImportConfig(source, expected));
        });
    add("create_project", "CreateProject", [](PrototypeService& s, const Args& a) {
      return snapshotResult(s.CreateProject(a.raw(0)));
    });
    add("update_project", "UpdateProject",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto expected = TRY(a.text(1));
          return snapshotResult(s.UpdateProject(a.raw(0), expected));
        });
    add("delete_project", "DeleteProject",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto id = TRY(a.text(0));
          return snapshotResult(s.DeleteProject(id));
        });
    add("import_projects", "ImportProjects", [](PrototypeService& s, const Args& a) {
      return importResult(s.ImportProjects(a.raw(0)));
    });
    add("create_category", "CreateCategory",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto id = TRY(a.text(0));
          auto name = TRY(a.text(1));
          return snapshotResult(s.CreateCategory(id, name));
        });
    add("rename_category", "RenameCategory",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto id = TRY(a.text(0));
          auto name = TRY(a.text(1));
          return snapshotResult(s.RenameCategory(id, name));
        });
    add("delete_category", "DeleteCategory",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto id = TRY(a.text(0));
          return snapshotResult(s.DeleteCategory(id));
        });
    add("move_project", "MoveProject",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto id = TRY(a.text(0));
          auto category = TRY(a.optionalText(1));
          return snapshotResult(s.MoveProject(id, category));
        });
    add("reorder_categories", "ReorderCategories",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto active = TRY(a.text(0));
          auto target = TRY(a.text(1));
          return snapshotResult(s.ReorderCategories(active, target));
        });
    add("reorder_projects", "ReorderProjects",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto expected = TRY(a.text(0));
          auto visible = TRY(a.texts(1));
          auto active = TRY(a.text(2));
          auto target = TRY(a.text(3));
          return snapshotResult(s.ReorderProjects(expected, visible, active, target));
        });
    add("filter_dirs", "FilterDirs", [](PrototypeService& s, const Args& a) -> Result<std::string> {
      auto paths = TRY(a.texts(0));
      json::array dirs;
      for (const DirInfo& dir : s.FilterDirs(paths)) {
        dirs.emplace_back(json::object{{"path", dir.Path}, {"name", dir.Name}});
      }
      return json::serialize(dirs);
    });
    add("list_installed_font_families", "ListInstalledFontFamilies",
        [](PrototypeService& s, const Args&) -> Result<std::string> {
          auto families = s.ListInstalledFontFamilies();
          if (!families) return Fail(families.error());
          json::array out;
          for (const fonts::Family& family : *families) {
            json::array aliases(family.Aliases.begin(), family.Aliases.end());
            out.emplace_back(json::object{{"family", family.Family}, {"aliases", aliases}});
          }
          return json::serialize(out);
        });
    add("list_installed_editors", "ListInstalledEditors",
        [](PrototypeService& s, const Args&) -> Result<std::string> {
          json::array out;
          for (const launcher::EditorProposal& editor : s.ListInstalledEditors()) {
            json::array args(editor.Args.begin(), editor.Args.end());
            out.emplace_back(json::object{
                {"id", editor.ID}, {"name", editor.Name}, {"command", editor.Command}, {"args", args}});
          }
          return json::serialize(out);
        });
    add("get_system_terminal", "SystemTerminalName",
        [](PrototypeService& s, const Args&) -> Result<std::string> {
          return jsonText(s.SystemTerminalName());
        });
    add("open_in_editor", "OpenInEditor",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto command = TRY(a.text(0));
          auto args = TRY(a.texts(1));
          auto path = TRY(a.text(2));
          return statusResult(s.OpenInEditor(command, args, path));
        });
    add("run_in_terminal", "RunInTerminal",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto terminal = TRY(a.object(0));
          auto dir = TRY(a.text(1));
          auto command = TRY(a.text(2));
          TerminalConfig config;
          if (const json::value* kind = terminal.if_contains("kind"); kind && kind->is_string()) {
            config.Kind = std::string(kind->get_string());
          }
          if (const json::value* cmd = terminal.if_contains("command"); cmd && cmd->is_string()) {
            config.Command = std::string(cmd->get_string());
          }
          return statusResult(s.RunInTerminal(config, dir, command));
        });
    add("get_mcp_status", "GetMCPStatus", [](PrototypeService& s, const Args&) {
      return Result<std::string>(mcp::SerializeStatus(s.GetMCPStatus()));
    });
    add("restart_mcp", "RestartMCP", [](PrototypeService& s, const Args&) {
      return Result<std::string>(mcp::SerializeStatus(s.RestartMCP()));
    });
    addDiscoveryOperations(add);
    addActivityOperations(add);
    add("load_recent_launches", "LoadRecentLaunches",
        [](PrototypeService& s, const Args&) -> Result<std::string> {
          return stringsJson(s.LoadRecentLaunches());
        });
    add("record_launch", "RecordLaunch",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto id = TRY(a.text(0));
          auto recent = s.RecordLaunch(id);
          if (!recent) return Fail(recent.error());
          return stringsJson(*recent);
        });
    add("open_dialog", "OpenDialog", [](PrototypeService& s, const Args& a) -> Result<std::string> {
      auto object = TRY(a.object(0));
      auto options = TRY(dialogOptions(object));
      auto chosen = s.OpenDialog(options);
      if (!chosen) return Fail(chosen.error());
      return stringsJson(*chosen);
    });
    add("save_dialog", "SaveDialog", [](PrototypeService& s, const Args& a) -> Result<std::string> {
      auto object = TRY(a.object(0));
      auto options = TRY(dialogOptions(object));
      auto chosen = s.SaveDialog(options);
      if (!chosen) return Fail(chosen.error());
      return jsonText(*chosen);
    });
    add("open_url", "OpenURL", [](PrototypeService& s, const Args& a) -> Result<std::string> {
      auto url = TRY(a.text(0));
      return statusResult(s.OpenURL(url));
    });
    add("reveal_path", "RevealPath", [](PrototypeService& s, const Args& a) -> Result<std::string> {
      auto path = TRY(a.text(0));
      return statusResult(s.RevealPath(path));
    });
    add("set_window_background", "SetWindowBackground",
        [](PrototypeService& s, const Args& a) -> Result<std::string> {
          auto red = TRY(a.integer(0));
          auto green = TRY(a.integer(1));
          auto blue = TRY(a.integer(2));
          auto alpha = TRY(a.integer(3));
          return statusResult(s.SetWindowBackground(red, green, blue, alpha));
        });
    add("version", "Version", [](PrototypeService& s, const Args&) -> Result<std::string> {
      auto version = s.Version();
      if (!version) return Fail(version.error());
      return jsonText(*version);
    });
    add("check_for_updates", "CheckForUpdates",
        [](PrototypeService& s, const Args&) -> Result<std::string> {
          return updateStatusResult(s.CheckForUpdates());
        });
    add("download_update", "DownloadUpdate",
        [](PrototypeService& s, const Args&) -> Result<std::string> {
          return updateStatusResult(s.DownloadUpdate());
        });
    add("restart_to_update", "RestartToUpdate",
        [](PrototypeService& s, const Args&) -> Result<std::string> {
          return statusResult(s.RestartToUpdate());
        });
    add("update_status", "UpdateStatus",
        [](PrototypeService& s, const Args&) -> Result<std::string> {
          return updateStatusResult(s.UpdateStatus());
        });
    return t;
  }();
  return table;
}

}  // namespace

std::string SnapshotJson(const config::Snapshot& snapshot) {
  return SnapshotJson(snapshot.Config, snapshot.Revision);
}

std::string SnapshotJson(const model::Config& config, const std::string& revision) {
  return "{\"config\":" + model::SerializeCompact(config) + ",\"revision\":" + jsonText(revision) +
         "}";
}

Result<std::string> Dispatch(PrototypeService& service, const shell::Call& call) {
  const auto& table = operations();
  auto found = table.find(call.Method);
  if (found == table.end()) return Fail(fmt::format("unknown operation: {}", call.Method));
  return found->second(service, Args(call));
}

}  // namespace mirol::app
