/*
 * Changes this process's environment through setenv and unsetenv, so that tests can move the
 * temporary folder and the log.
 */
#include <stdlib.h>

#include "launcher/test_env.h"

namespace mirol::launcher::testing {

void setEnv(const std::string& name, const std::string& value) {
  if (value.empty()) {
    unsetenv(name.c_str());
  } else {
    // The 1 lets setenv replace a value that is already there.
    setenv(name.c_str(), value.c_str(), 1);
  }
}

void useTempDir(const std::filesystem::path& dir) {
  setEnv("TMPDIR", dir.string());
  setEnv("XDG_RUNTIME_DIR", dir.string());
}

}  // namespace mirol::launcher::testing
