#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "update/context.h"
#include "update/download.h"
#include "update/verify.h"

namespace mirol::update {

inline constexpr const char* kProviderName = "endpoint";
inline constexpr const char* kArtifactUrlKey = "endpoint.artifact.url";
inline constexpr std::size_t kFeedBodyCap = 8 * 1024 * 1024;

// A point in time as a feed wrote it: the instant and the offset it was written with.
struct Timestamp {
  std::int64_t Seconds = 0;  // since 1970-01-01T00:00:00Z
  std::int32_t Nanos = 0;
  std::int32_t OffsetSeconds = 0;
};
std::optional<Timestamp> ParseRfc3339(std::string_view text);
// With fractional seconds when there are any, keeping the offset ("Z" for none).
std::string FormatRfc3339Nano(const Timestamp& time);
// In UTC with whole seconds: "2006-01-02T15:04:05Z".
std::string FormatUtc(std::int64_t seconds);

// Semantic-version precedence with "v" put in front of both texts; a text that is not a
// version ranks below every version. Negative, zero or positive like strcmp.
int CompareVersions(std::string_view a, std::string_view b);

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

// A feed is fetched over https; plain http only from this machine itself (127.0.0.0/8, ::1,
// localhost), where tests and local staging servers answer.
bool IsLoopbackHost(std::string_view host);
Status CheckFeedUrl(std::string_view url);

// The feed URL with the request's parameters, as placeholders or as a sorted query.
Result<std::string> BuildRequestUrl(const std::string& feedUrl, const std::string& platform,
                                    const std::string& arch, const std::string& version,
                                    const std::string& channel);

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
