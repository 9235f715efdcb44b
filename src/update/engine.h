#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "core/result.h"
#include "update/archive.h"
#include "update/context.h"
#include "update/download.h"
#include "update/feed.h"
#include "update/handover.h"
#include "update/staging.h"
#include "update/verify.h"

namespace mirol::update {

inline constexpr const char* kEventCheckStarted = "mirol:updater:check-started";
inline constexpr const char* kEventUpdateAvailable = "mirol:updater:update-available";
inline constexpr const char* kEventNoUpdate = "mirol:updater:no-update";
inline constexpr const char* kEventDownloadStarted = "mirol:updater:download-started";
inline constexpr const char* kEventDownloadProgress = "mirol:updater:download-progress";
inline constexpr const char* kEventDownloadComplete = "mirol:updater:download-complete";
inline constexpr const char* kEventVerifying = "mirol:updater:verifying";
inline constexpr const char* kEventInstalling = "mirol:updater:installing";
inline constexpr const char* kEventUpdateReady = "mirol:updater:update-ready";
inline constexpr const char* kEventError = "mirol:updater:error";

// An event for the page: its name and its data as JSON text ("null" for none).
using EmitFn = std::function<void(std::string_view name, std::string dataJson)>;
using HandoverFn = std::function<Result<void>(const HandoverRequest&, const Context&)>;

// The platform and architecture names this build asks the feed for: the build's own, in the
// feed's words ("linux", "amd64", "arm64", ...).
std::string HostPlatform();
std::string HostArch();

// Everything the engine is built with; tests shorten the limits.
struct EngineConfig {
  std::string CurrentVersion;
  std::string FeedUrl;
  std::string PublicKey;  // 32 raw bytes or a PEM SubjectPublicKeyInfo block
  std::string Platform = HostPlatform();
  std::string Arch = HostArch();
  std::filesystem::path Executable;  // empty: this process's own executable
  std::filesystem::path LogFile;     // where the hand-over records what it did
  HttpLimits Http;
  std::size_t FeedBodyCap = kFeedBodyCap;
  ArchiveLimits Archive;
  std::chrono::milliseconds ProgressInterval{100};
  HandoverFn Handover = StartHandover;
};

// The update engine: its state, the pending and the staged release, one download at a time.
// Every state change happens under its lock and is followed by the matching event.
class Engine {
 public:
  static Result<std::unique_ptr<Engine>> New(EngineConfig config, EmitFn emit);
  ~Engine();

  Result<std::optional<Release>> Check(const Context& context);
  Status DownloadAndInstall(const Context& context);
  // Hands the staged release over within the context's time; on success the caller quits.
  Status Restart(const Context& context = {});

  // Removes the staging folders beside the executable that earlier runs left behind; gives
  // how many were removed.
  int RemoveStaleStaging() const;

  std::string State() const;
  std::filesystem::path StagedPayload() const;

 private:
  Engine(EngineConfig config, EmitFn emit, FeedSource feed);

  struct Staged {
    std::filesystem::path payload;
    std::filesystem::path stagingDir;
    std::shared_ptr<Fd> lock;  // marks the folder as in use until the application ends
  };

  void setState(const char* state);
  void emit(const char* name, const std::string& dataJson);
  void emitError(const char* stage, const Error& err);
  Result<Staged> downloadAndStage(const Release& release, const Context& context);
  std::filesystem::path executable() const;
  Result<StagingFolder> createStaging();
  Status verify(const Release& release, Digest& digest) const;
  Result<Digest> download(const Release& release, const std::filesystem::path& artifact,
                          const Context& context);

  EngineConfig config_;
  EmitFn emit_;
  FeedSource feed_;
  HttpClient client_;

  mutable std::shared_mutex mu_;  // guards the fields below
  std::string state_ = "idle";
  std::optional<Release> pending_;
  std::optional<Staged> staged_;
  bool restarting_ = false;
  std::optional<Bytes> lastDigest_;

  std::mutex downloadMu_;  // held across a download-and-install; taken with try_lock
};

}  // namespace mirol::update
