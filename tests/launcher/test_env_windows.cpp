#include <stdlib.h>

#include "launcher/test_env.h"

namespace mirol::launcher::testing {

void setEnv(const std::string& name, const std::string& value) {
  // An empty value removes the variable.
  _putenv_s(name.c_str(), value.c_str());
}

void useTempDir(const std::filesystem::path& dir) {
  setEnv("TMP", dir.string());
  setEnv("TEMP", dir.string());
}

}  // namespace mirol::launcher::testing
