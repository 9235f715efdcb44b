#pragma once

#include <string>

#include "app/prototype_service.h"
#include "core/result.h"
#include "shell/bridge.h"

namespace mirol::app {

// Runs one call of the page against the service. A call names either the page's operation
// ("load_config") or the service method ("LoadConfig"); arguments come in the documented
// order. The result is JSON text (null for operations without a result).
Result<std::string> Dispatch(PrototypeService& service, const shell::Call& call);

// JSON of the bridge records.
std::string SnapshotJson(const config::Snapshot& snapshot);
std::string SnapshotJson(const model::Config& config, const std::string& revision);

}  // namespace mirol::app
