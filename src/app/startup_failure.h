#pragma once

#include <optional>
#include <string>

#include "core/error.h"
#include "core/result.h"
#include "shell/http.h"

namespace mirol::app {

// Why start-up failed. ConfigDataDir is set when opening the configuration store failed (the
// error's text then begins "open config store: "), and names the data directory.
struct StartupError {
  Error Err;
  std::optional<std::string> ConfigDataDir;
};

// A failure of opening the store in dataDir: "open config store: <cause>", cause reachable.
StartupError configStartupError(const std::string& dataDir, const Error& cause);

struct FailurePage {
  std::string Advice;
  std::string Detail;
  std::string BackupDir;  // empty: no backup paragraph
};

FailurePage failurePageFor(const StartupError& failure);

// The complete HTML document of the failure page; every value is HTML-escaped.
std::string renderFailurePage(const FailurePage& page);

// Serves the failure page at "/" (with its security policy) and 404 for every other path.
shell::RequestHandler startupFailureHandler(const StartupError& failure);

// Runs the failure window until the user closes it.
Status showStartupFailure(const StartupError& failure);

// Text with &, <, >, " and ' replaced by character references.
std::string htmlEscape(std::string_view text);

}  // namespace mirol::app
