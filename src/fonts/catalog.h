#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"

namespace mirol::fonts {

// One installed font family: the name it is listed under and every other name under which
// the system reported it, sorted. Aliases is empty (never missing) when there are none.
// JSON keys: "family", "aliases".
struct Family {
  std::string Family;
  std::vector<std::string> Aliases;

  bool operator==(const struct Family&) const = default;
};

// The names the system reported for one font entry, the family name first.
using NameGroup = std::vector<std::string>;

using Loader = std::function<Result<std::vector<NameGroup>>()>;

// The installed font families of this computer: fontconfig on Linux, GDI on Windows.
// Fails with "no installed font families found" when the system reports none.
Result<std::vector<NameGroup>> loadSystemFamilies();

// Folds name groups into one record per family, keyed by its first plain-ASCII name, sorted
// by byte order of names and aliases.
std::vector<Family> normalize(const std::vector<NameGroup>& groups);

// The process-wide font list, enumerated on the first successful List and kept for the life
// of the process. A failed or empty load leaves the catalogue unready so the next call retries.
class Catalog {
 public:
  explicit Catalog(Loader load = loadSystemFamilies) : load(std::move(load)) {}

  // A fresh copy of the list: callers may change it freely.
  Result<std::vector<Family>> List();

 private:
  std::mutex mu;  // serialises List, the enumeration included
  std::vector<Family> cached;
  bool ready = false;
  Loader load;
};

}  // namespace mirol::fonts
