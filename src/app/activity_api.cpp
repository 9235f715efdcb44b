#include "app/activity_api.h"

#include <boost/json.hpp>

#include "app/activity_log.h"
#include "app/bridge/encode.h"
#include "app/projects_api.h"

namespace mirol::app {

namespace json = boost::json;

ActivityApi::ActivityApi(config::Store& store, PageEvents& events)
    : store_(store),
      events_(events),
      journal_(std::make_unique<project::ActivityJournal>(ActivityFileOf(store))),
      activity_(std::make_unique<project::Activity>(store, *journal_)) {
  activity_->OnRecorded([this](const project::ActivityEntry& entry) {
    events_.Emit(kActivityRecorded, json::serialize(project::ActivityEntryJson(entry, true)));
  });
}

JsonText ActivityApi::ListActivity() {
  json::array list;
  for (const auto& entry : activity_->Entries()) {
    list.emplace_back(project::ActivityEntryJson(entry, true));
  }
  return {json::serialize(json::object{{"entries", std::move(list)}})};
}

Result<JsonText> ActivityApi::UndoActivity(const std::string& id) {
  auto outcome = TRY(activity_->Undo(id, WindowActor()));
  if (outcome.Snapshot) {
    events_.CatalogueChanged();
    return JsonText{"{\"ok\":true,\"snapshot\":" + SnapshotJson(*outcome.Snapshot) + "}"};
  }
  json::array conflicts;
  for (const auto& c : outcome.Conflicts) {
    conflicts.emplace_back(json::object{{"kind", c.Kind}, {"id", c.ID}, {"name", c.Name}});
  }
  return JsonText{json::serialize(json::object{{"ok", false}, {"conflicts", std::move(conflicts)}})};
}

Result<project::ImportResult> ActivityApi::ImportProjectsFromCommandLine(const RawJson& projects) {
  auto decoded = TRY(decodeProjects(projects.Text));
  project::Service recorded(activity_->UpdaterFor(CommandLineActor(), kAddVerb));
  auto result = recorded.Import(decoded);
  if (result && result->Added > 0) events_.CatalogueChanged();
  return result;
}

mcp::Recorder ActivityApi::Recorder() { return RecorderOf(*activity_); }

}  // namespace mirol::app
