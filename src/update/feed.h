#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/time.h"
#include "update/context.h"
#include "update/download.h"
#include "update/feed_url.h"
#include "update/verify.h"
#include "update/version.h"

namespace mirol::update {

inline constexpr const char* kProviderName = "endpoint";
inline constexpr const char* kArtifactUrlKey = "endpoint.artifact.url";
inline constexpr std::size_t kFeedBodyCap = 8 * 1024 * 1024;

struct ReleaseArtifact {
  std::string FileName;
  std::string FileType;
  std::int64_t Size = 0;
  std::string Platform;
  std::string Arch;
};

// What the engine knows about an available release.
struct Release {
  std::string Version;
  std::string Channel;
  std::string Name;
  std::string Notes;
  std::optional<Timestamp> PublishedAt;
  ReleaseArtifact Artifact;
  std::optional<boost::json::object> Metadata;
  std::optional<Verification> Integrity;
  std::string Provider;
};
boost::json::object ReleaseJson(const Release& release);

// Whether a feed's platform or architecture name stands for the engine's.
bool MatchesAlias(std::string_view engineValue, std::string_view feedValue);

struct FeedSettings {
  std::string Url;
  std::string Channel = "stable";
  std::size_t BodyCap = kFeedBodyCap;
};

// The release a feed document offers this computer, or none; requestUrl resolves a relative
// artifact URL.
Result<std::optional<Release>> DecodeFeed(std::string_view body, const std::string& requestUrl,
                                          const std::string& currentVersion,
                                          const std::string& platform, const std::string& arch,
                                          const std::string& channel);

// The feed source: fetches the feed and decides whether it offers a newer release.
class FeedSource {
 public:
  static Result<FeedSource> New(FeedSettings settings, HttpClient client);

  Result<std::optional<Release>> Check(const std::string& currentVersion,
                                       const std::string& platform, const std::string& arch,
                                       const Context& context) const;

 private:
  FeedSource(FeedSettings settings, HttpClient client)
      : settings_(std::move(settings)), client_(client) {}

  FeedSettings settings_;
  HttpClient client_;
};

}  // namespace mirol::update
