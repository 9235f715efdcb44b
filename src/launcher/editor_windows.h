#pragma once

#include <windows.h>

#include <string_view>

#include "core/result.h"
#include "launcher/editor.h"

namespace mirol::launcher::win {

// Starts a resolved invocation as OpenEditor does (completed extension, batch scripts through
// the command interpreter, the search path as the child's only PATH) and gives the process.
Result<HANDLE> startEditor(const Invocation& invocation, std::string_view searchPath);

}  // namespace mirol::launcher::win
