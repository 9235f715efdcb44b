#pragma once

#include "shell/http.h"

namespace mirol::shell {

// The handler behind mirol://localhost/ for the whole process (null: everything is 404).
void SetSchemeHandler(RequestHandler handler);

// The handler's answer for a path, as the page would receive it over the scheme.
Response ServeLocal(const std::string& path);

// Registers the scheme with WebKit's default context; idempotent. GTK thread, before the first
// web view exists.
void RegisterScheme();

}  // namespace mirol::shell
