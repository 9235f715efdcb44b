#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/error.h"
#include "core/result.h"
#include "model/config.h"

namespace mirol::config {

// Fixed errors, recognised by identity through any cause chain.
inline const Error ErrRevisionConflict{"configuration revision conflict"};
inline const Error ErrStoreClosed{"configuration store is closed"};
inline const Error ErrDirectoryInUse{"configuration directory is already in use"};

struct Snapshot {
  model::Config Config;
  std::string Revision;
};

using Mutation = std::function<Status(model::Config&)>;

class Store {
 public:
  struct Opened;
  // Locks dataDir, runs the one-time legacy migration when legacyConfig is non-empty, and
  // loads (or defaults) the document. Also yields the migration result text ("" when none ran).
  static Result<Opened> Open(const std::string& dataDir, const std::string& legacyConfig);

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  Result<config::Snapshot> Snapshot();
  // An empty expected revision skips the revision check.
  Result<config::Snapshot> Update(const std::string& expected, const Mutation& mutate);
  // Refuses an empty expected revision.
  Result<config::Snapshot> Replace(const std::string& expected, const model::Config& config);
  Status Close();

  // Defined with import and export.
  Result<config::Snapshot> Import(const std::string& expected, const std::string& sourcePath);
  Status Export(const std::string& targetPath);

  // Private state (mu, lock, path, config, revision, closed, replace) is added by the
  // implementation.
};

struct Store::Opened {
  std::unique_ptr<Store> store;
  std::string migration;
};

}  // namespace mirol::config
