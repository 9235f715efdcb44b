#include "fonts/catalog.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/text.h"

namespace mirol::fonts {
namespace {

bool isAscii(std::string_view name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The group's usable names in order: trimmed, without hidden faces (leading "."), each once.
std::vector<std::string> usableNames(const NameGroup& group) {
  std::vector<std::string> names;
  for (const std::string& raw : group) {
    std::string name(TrimSpace(raw));
    if (name.empty() || name.front() == '.') continue;
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

std::vector<Family> normalize(const std::vector<NameGroup>& groups) {
  // std::string compares bytes, which for UTF-8 is code-point order.
  std::map<std::string, std::set<std::string>> aliasesByKey;
  for (const NameGroup& group : groups) {
    std::vector<std::string> names = usableNames(group);
    if (names.empty()) continue;
    // A family reported under a localised and an English name is listed under the English one.
    auto ascii =
        std::find_if(names.begin(), names.end(), [](const std::string& n) { return isAscii(n); });
    const std::string key = ascii != names.end() ? *ascii : names.front();
    std::set<std::string>& aliases = aliasesByKey[key];
    for (const std::string& name : names) {
      if (name != key) aliases.insert(name);
    }
  }
  std::vector<Family> families;
  families.reserve(aliasesByKey.size());
  for (auto& [key, aliases] : aliasesByKey) {
    families.push_back(Family{key, std::vector<std::string>(aliases.begin(), aliases.end())});
  }
  return families;
}

Result<std::vector<Family>> Catalog::List() {
  std::lock_guard<std::mutex> lock(mu);
  if (!ready) {
    std::vector<NameGroup> groups = TRY(load());
    cached = normalize(groups);
    if (cached.empty()) return Fail("no installed font families found");
    ready = true;
  }
  return cached;  // a deep copy: callers never share records with the cache
}

}  // namespace mirol::fonts
