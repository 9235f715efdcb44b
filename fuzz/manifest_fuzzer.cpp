// The manifest readers: any manifest text must give commands or a clear error, never a crash,
// a hang or unbounded recursion, and every command must stay one line a shell reads as one
// command line. The first byte picks the reader; the rest is the manifest's UTF-8 text, as the
// folder reader hands it over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/text.h"
#include "discover/manifest_readers.h"

namespace {

using mirol::discover::Declarations;
using mirol::discover::ManifestLimits;

Declarations readAs(std::uint8_t kind, std::string_view text, const ManifestLimits& limits) {
  using namespace mirol::discover;
  switch (kind % 10) {
    case 0:
      return ReadPackageJson(text, kind & 0x10 ? "pnpm" : "", limits);
    case 1:
      return ReadDenoJson(text, limits);
    case 2:
      return ReadMakefile(text);
    case 3:
      return ReadJustfile(text);
    case 4:
      return ReadProcfile(text);
    case 5:
      return ReadGoMod(text);
    case 6:
      return ReadTaskfile(text, limits);
    case 7:
      return ReadCompose(text, limits);
    case 8:
      return ReadCargoToml(text, limits);
    default:
      return ReadPyproject(text, kind & 0x10 ? "uv run " : "", limits);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!mirol::ValidUtf8(text)) return 0;
  ManifestLimits limits;
  auto found = readAs(data[0], text, limits);
  if (!found) return 0;
  for (const auto& command : *found) {
    if (command.Name.empty() || command.Command.empty()) std::abort();
    for (unsigned char c : command.Command) {
      if (c < 0x20 || c == 0x7f) std::abort();
    }
  }
  return 0;
}
