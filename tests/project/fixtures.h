#pragma once

#include <string>
#include <vector>

#include "model/config.h"

namespace mirol::project::testing {

inline model::Project makeProject(std::string id, std::string path,
                                  model::OptionalText category = std::nullopt) {
  model::Project p;
  p.ID = std::move(id);
  p.Title = "Title of " + p.ID;
  p.Path = std::move(path);
  p.CategoryID = std::move(category);
  return p;
}

// A catalogue with categories "c1" ("One") and "c2" ("Two") and the given projects.
inline model::Config catalogue(std::vector<model::Project> projects = {}) {
  model::Config config;
  config.Categories = {{"c1", "One"}, {"c2", "Two"}};
  config.Projects = std::move(projects);
  return config;
}

inline std::vector<std::string> projectIDs(const model::Config& config) {
  std::vector<std::string> ids;
  for (const auto& p : config.Projects) ids.push_back(p.ID);
  return ids;
}

inline std::vector<std::string> categoryIDs(const model::Config& config) {
  std::vector<std::string> ids;
  for (const auto& c : config.Categories) ids.push_back(c.ID);
  return ids;
}

}  // namespace mirol::project::testing
