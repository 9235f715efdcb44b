#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/file_ops.h"
#include "config/store.h"
#include "model/config.h"
#include "temp_dir.h"

namespace mirol::config::testing {

inline model::Project MakeProject(const std::string& id) {
  model::Project project;
  project.ID = id;
  project.Title = "Project " + id;
  project.Path = "/work/" + id;
  return project;
}

inline Mutation AddProject(const std::string& id) {
  return [id](model::Config& config) -> Status {
    config.Projects.push_back(MakeProject(id));
    return {};
  };
}

// A data directory in a fresh temporary folder, with the store opened on demand.
class StoreTest : public ::testing::Test {
 protected:
  std::string DataDir() const { return fromPath(tmp_ / "data"); }
  fs::path ConfigFile() const { return tmp_ / "data" / "mirol.json"; }

  std::unique_ptr<Store> OpenStore(const std::string& legacy = "") {
    auto opened = Store::Open(DataDir(), legacy);
    EXPECT_TRUE(opened) << opened.error().Message();
    if (!opened) return nullptr;
    return std::move(opened->store);
  }

  TempDir tmp_;
};

}  // namespace mirol::config::testing
