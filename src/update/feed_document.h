#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace mirol::update {

// An artifact as the feed lists it, before any choice or check.
struct FeedArtifact {
  std::string Url, FileName, FileType, Platform, Arch, DigestAlgo, Digest, SignatureAlgo, Signature;
  std::int64_t Size = 0;
};

// The feed's JSON document: member names match regardless of letter case (an exact match
// wins), and a missing or null member is empty.
struct FeedDocument {
  std::int64_t SchemaVersion = 0;
  std::string Version, Channel, Name, Notes, PublishedAt;
  std::vector<FeedArtifact> Artifacts;
  std::optional<boost::json::object> Metadata;
};

Result<FeedDocument> DecodeFeedDocument(std::string_view body);

}  // namespace mirol::update
