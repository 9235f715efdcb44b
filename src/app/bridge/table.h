#pragma once

#include <span>
#include <string>

#include "app/bridge/bind.h"
#include "app/prototype_service.h"
#include "core/result.h"
#include "shell/bridge.h"

namespace mirol::app::bridge {

// Every operation the page may call, one row each.
std::span<const Operation> Operations();

}  // namespace mirol::app::bridge

namespace mirol::app {

// Runs one call of the page against the service. A call names either the page's operation
// ("load_config") or the service method ("LoadConfig"); arguments come in the documented
// order. The result is JSON text (null for operations without a result).
Result<std::string> Dispatch(PrototypeService& service, const shell::Call& call);

}  // namespace mirol::app
