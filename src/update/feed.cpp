#include "update/feed.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/text.h"
#include "update/feed_document.h"

namespace mirol::update {
namespace {

// A feed with a lower schemaVersion, or with none, which reads as 0, is accepted as well;
// DecodeFeed refuses only a higher one.
constexpr int kSupportedSchema = 1;

// Gives an empty optional when the feed has neither digest nor signature, and an error when one is
// there but unusable. Algorithm names are lowered so that later comparisons need not care about
// case.
Result<std::optional<Verification>> verificationOf(const FeedArtifact& artifact) {
  if (artifact.Digest.empty() && artifact.Signature.empty()) return std::nullopt;
  Verification v{AsciiLower(artifact.DigestAlgo), {}, AsciiLower(artifact.SignatureAlgo), {}};
  if (!artifact.Digest.empty()) {
    auto digest = DecodeBase64(artifact.Digest);
    if (!digest) return Fail("artifact digest is not valid base64");
    v.Digest = std::move(*digest);
  }
  if (!artifact.Signature.empty()) {
    if (v.SignatureAlgo.empty()) return Fail("artifact has a signature but no signatureAlgo");
    auto signature = DecodeBase64(artifact.Signature);
    if (!signature) return Fail("artifact signature is not valid base64");
    v.Signature = std::move(*signature);
  }
  return v;
}

// Takes what follows the last slash and cuts the query off, so a URL ending in /dl/app.zip?x=1
// gives app.zip. Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole
// text.
std::string defaultFileName(const std::string& url) {
  std::string name = url.substr(url.rfind('/') + 1);
  return name.substr(0, name.find('?'));
}

// Takes only the last extension: app.tar.gz gives gz.
std::string defaultFileType(const std::string& fileName) {
  std::size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? "" : AsciiLower(fileName.substr(dot + 1));
}

}  // namespace

bool MatchesAlias(std::string_view engineValue, std::string_view feedValue) {
  static const std::map<std::string_view, std::vector<std::string_view>> kAliases = {
      {"windows", {"windows", "win", "win32", "win64"}},
      {"darwin", {"darwin", "macos", "mac", "osx"}},
      {"amd64", {"amd64", "x86_64", "x64"}},
      {"386", {"386", "i386", "x86", "ia32"}},
      {"arm64", {"arm64", "aarch64"}},
  };
  std::string value = AsciiLower(feedValue);
  // An artifact that names no platform or architecture fits every engine value.
  if (value.empty()) return true;
  auto it = kAliases.find(engineValue);
  // Values outside the table, such as linux, must equal the engine's name. Only the feed's value
  // is lowered, so the engine's name has to be lowercase already.
  if (it == kAliases.end()) return value == engineValue;
  return std::find(it->second.begin(), it->second.end(), value) != it->second.end();
}

boost::json::object ReleaseJson(const Release& release) {
  boost::json::object out;
  out["version"] = release.Version;
  if (!release.Channel.empty()) out["channel"] = release.Channel;
  if (!release.Name.empty()) out["name"] = release.Name;
  if (!release.Notes.empty()) out["notes"] = release.Notes;
  // The member is always written; a release without a readable date gets the first moment of year
  // 1 in its place.
  out["publishedAt"] =
      release.PublishedAt ? FormatRfc3339Nano(*release.PublishedAt) : "0001-01-01T00:00:00Z";
  boost::json::object artifact;
  artifact["filename"] = release.Artifact.FileName;
  if (!release.Artifact.FileType.empty()) artifact["filetype"] = release.Artifact.FileType;
  if (release.Artifact.Size != 0) artifact["size"] = release.Artifact.Size;
  artifact["platform"] = release.Artifact.Platform;
  artifact["arch"] = release.Artifact.Arch;
  out["artifact"] = std::move(artifact);
  if (const auto& v = release.Integrity) {
    boost::json::object verification;
    if (!v->DigestAlgo.empty()) verification["digestAlgo"] = v->DigestAlgo;
    if (!v->Digest.empty()) verification["digest"] = EncodeBase64(v->Digest);
    if (!v->SignatureAlgo.empty()) verification["signatureAlgo"] = v->SignatureAlgo;
    if (!v->Signature.empty()) verification["signature"] = EncodeBase64(v->Signature);
    out["verification"] = std::move(verification);
  }
  out["metadata"] = release.Metadata.value_or(boost::json::object());
  out["provider"] = release.Provider;
  return out;
}

Result<std::optional<Release>> DecodeFeed(std::string_view body, const std::string& requestUrl,
                                          const std::string& currentVersion,
                                          const std::string& platform, const std::string& arch,
                                          const std::string& channel) {
  auto doc = TRY_WRAP("endpoint: decode manifest", DecodeFeedDocument(body));
  if (doc.SchemaVersion > kSupportedSchema) {
    return Fail(
        fmt::format("endpoint: manifest schemaVersion {} is newer than supported version {}",
                    doc.SchemaVersion, kSupportedSchema));
  }
  if (doc.Version.empty()) return Fail("endpoint: manifest missing version");
  if (!doc.Channel.empty() && !EqualFoldAscii(doc.Channel, channel)) return std::nullopt;
  if (CompareVersions(doc.Version, currentVersion) <= 0) return std::nullopt;

  auto chosen = std::find_if(doc.Artifacts.begin(), doc.Artifacts.end(), [&](const auto& a) {
    return MatchesAlias(platform, a.Platform) && MatchesAlias(arch, a.Arch);
  });
  if (chosen == doc.Artifacts.end()) {
    return Fail(fmt::format("endpoint: manifest {} has no artifact for {}/{}", doc.Version,
                            platform, arch));
  }
  if (chosen->Url.empty()) {
    return Fail(fmt::format("endpoint: artifact for {}/{} has no url", platform, arch));
  }
  auto url = TRY(ResolveArtifactUrl(requestUrl, chosen->Url));
  auto verification = TRY_WRAP(
      fmt::format("endpoint: manifest {}, artifact for {}/{}", doc.Version, platform, arch),
      verificationOf(*chosen));

  Release release;
  release.Version = doc.Version;
  release.Channel = doc.Channel;
  release.Name = doc.Name;
  release.Notes = doc.Notes;
  release.PublishedAt = ParseRfc3339(doc.PublishedAt);
  release.Artifact.FileName = chosen->FileName.empty() ? defaultFileName(url) : chosen->FileName;
  release.Artifact.FileType =
      chosen->FileType.empty() ? defaultFileType(release.Artifact.FileName) : chosen->FileType;
  release.Artifact.Size = chosen->Size;
  release.Artifact.Platform = platform;
  release.Artifact.Arch = arch;
  release.Metadata = doc.Metadata.value_or(boost::json::object());
  (*release.Metadata)[kArtifactUrlKey] = url;
  release.Integrity = std::move(verification);
  return release;
}

Result<FeedSource> FeedSource::New(FeedSettings settings, HttpClient client) {
  if (settings.Url.empty()) return Fail("endpoint: feed URL is empty");
  TRY(CheckFeedUrl(settings.Url));
  return FeedSource(std::move(settings), client);
}

Result<std::optional<Release>> FeedSource::Check(const std::string& currentVersion,
                                                 const std::string& platform,
                                                 const std::string& arch,
                                                 const Context& context) const {
  auto requestUrl =
      TRY(BuildRequestUrl(settings_.Url, platform, arch, currentVersion, settings_.Channel));
  static const Error bodyCut("feed body cut at the size cap");
  std::string body;
  auto sink = [&](std::span<const std::uint8_t> piece) -> Status {
    std::size_t room = settings_.BodyCap - body.size();
    body.append(reinterpret_cast<const char*>(piece.data()), std::min(room, piece.size()));
    if (piece.size() > room) return Fail(bodyCut);
    return {};
  };
  auto response = client_.Get(requestUrl, {{"Accept", "application/json"}}, sink, context);
  if (!response && !Is(response.error(), bodyCut)) {
    return Fail(Error::Wrap("endpoint: fetch manifest", response.error()));
  }
  if (response) {
    if (response->Status == 204 || response->Status == 404) return std::nullopt;
    if (response->Status < 200 || response->Status > 299) {
      return Fail(fmt::format("endpoint: manifest request failed: HTTP {}", response->Status));
    }
  }
  return DecodeFeed(body, requestUrl, currentVersion, platform, arch, settings_.Channel);
}

}  // namespace mirol::update
