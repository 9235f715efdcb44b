#pragma once

#include <string>

#include "discover/recents.h"

namespace mirol::app {

// Records the page hands to the service, and the ones it gets back, that have no home in a
// module of their own.

// JSON text handed on as the page wrote it, for the strict configuration decoder to judge (a
// project, a list of them, a whole configuration).
struct RawJson {
  std::string Text;
};

// JSON text already in its final form, handed back to the page unchanged.
struct JsonText {
  std::string Text;
};

struct DirInfo {
  std::string Path;
  std::string Name;
};

struct TerminalConfig {
  std::string Kind;
  std::string Command;
};

struct EditorRecents {
  discover::Recents Recents;
  std::string Home;
};

}  // namespace mirol::app
