#pragma once

#include <memory>
#include <string>

#include "app/page_events.h"
#include "app/page_records.h"
#include "config/store.h"
#include "core/result.h"
#include "mcp/protocol.h"
#include "project/activity.h"
#include "project/activity_journal.h"
#include "project/service.h"

namespace mirol::app {

// After every recorded change, with its activity entry.
inline constexpr const char* kActivityRecorded = "mirol-activity";

// What agents and the command line changed, as the window lists and undoes it. Owns the
// activity journal of the data directory; every recorded change is announced to the page.
class ActivityApi {
 public:
  ActivityApi(config::Store& store, PageEvents& events);

  // {"entries": [...]}, newest first.
  JsonText ListActivity();
  // {"ok": true, "snapshot"} or {"ok": false, "conflicts": [{kind, id, name}]}.
  Result<JsonText> UndoActivity(const std::string& id);

  // The projects `mirol add` sent to the running application, recorded as its change.
  Result<project::ImportResult> ImportProjectsFromCommandLine(const RawJson& projects);

  // The recorder the MCP write tools report through.
  mcp::Recorder Recorder();

 private:
  config::Store& store_;
  PageEvents& events_;
  std::unique_ptr<project::ActivityJournal> journal_;
  std::unique_ptr<project::Activity> activity_;
};

}  // namespace mirol::app
