// Tries to lock the data-directory lock file named by its argument from a second process.
// Exit code: 0 locked, 1 refused as in use, 2 any other failure.
#include <windows.h>

#include <cstdio>

#include "config/errors.h"
#include "config/lock.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  auto lock = mirol::config::lockDirectory(std::filesystem::path(argv[1]));
  if (lock) return 0;
  std::fprintf(stderr, "%s\n", lock.error().Message().c_str());
  return mirol::Is(lock.error(), mirol::config::ErrDirectoryInUse) ? 1 : 2;
}
