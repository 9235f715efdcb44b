#pragma once

// The readers of single manifests, from their bytes. Each returns the commands a manifest
// declares in its own order of preference, or an error saying why the manifest gives none.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "discover/manifest_commands.h"

namespace mirol::discover {

struct Declared {
  std::string Name;
  std::string Command;
};
using Declarations = Result<std::vector<Declared>>;

// runner: the package manager whose lock file the folder holds ("npm", "pnpm", "yarn", "bun"),
// or empty to take the one the manifest's "packageManager" names, else npm.
Declarations ReadPackageJson(std::string_view text, std::string_view runner,
                             const ManifestLimits& limits);
Declarations ReadDenoJson(std::string_view text, const ManifestLimits& limits);

Declarations ReadMakefile(std::string_view text);
Declarations ReadJustfile(std::string_view text);
Declarations ReadProcfile(std::string_view text);
Declarations ReadGoMod(std::string_view text);

Declarations ReadTaskfile(std::string_view text, const ManifestLimits& limits);
Declarations ReadCompose(std::string_view text, const ManifestLimits& limits);

Declarations ReadCargoToml(std::string_view text, const ManifestLimits& limits);
// runner: "uv run ", "poetry run " or empty, put before each script's name.
Declarations ReadPyproject(std::string_view text, std::string_view runner,
                           const ManifestLimits& limits);

}  // namespace mirol::discover
