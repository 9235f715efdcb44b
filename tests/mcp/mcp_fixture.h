#pragma once

#include <mutex>

#include "mcp/protocol.h"

namespace mirol::mcp::testing {

// An in-memory catalogue behind the protocol: updates run on a copy that replaces the
// document only when the mutation succeeds, as the real store does.
struct FakeStore {
  std::mutex mu;
  model::Config config;
  int writes = 0;

  // Changes with every write, as the store's does.
  std::string revision() const { return "rev-" + std::to_string(writes); }

  StoreOps Ops() {
    return StoreOps{
        [this]() -> Result<config::Snapshot> {
          std::lock_guard lock(mu);
          return config::Snapshot{config, revision()};
        },
        [this](const config::Mutation& mutate) -> Result<config::Snapshot> {
          std::lock_guard lock(mu);
          model::Config copy = config;
          if (auto ok = mutate(copy); !ok) return Fail(ok.error());
          config = std::move(copy);
          ++writes;
          return config::Snapshot{config, revision()};
        },
        [this]() -> Result<std::string> {
          std::lock_guard lock(mu);
          return revision();
        },
    };
  }
};

// A small catalogue: two categories, two editors (the first is the default), and three
// projects, one in a category that does not exist and one with a Windows path.
inline model::Config Fixture() {
  model::Config c;
  c.Categories = {{"c1", "Work"}, {"c2", "Home"}};
  c.Editors = {{"e1", "VS Code", "code", {"-n"}}, {"e2", "Vim", "vim", {}}};
  c.DefaultEditorID = "e1";
  c.Projects = {
      {"p1",
       "Alpha",
       "first",
       "/work/alpha",
       "",
       {},
       {},
       "e2",
       "c1",
       {{"s1", "Start", "./run.sh"}},
       "s1"},
      {"p2", "Beta", "", "/work/beta", "", {}, {}, {}, "ghost", {}, {}},
      {"p3", "Gamma", "", "C:\\Work\\gamma", "", {}, {}, {}, {}, {}, {}},
  };
  c.Appearance.Language = "zh-CN";
  return c;
}

}  // namespace mirol::mcp::testing
