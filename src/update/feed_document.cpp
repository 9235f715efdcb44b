#include "update/feed_document.h"

#include <fmt/format.h>

#include "core/text.h"

namespace mirol::update {
namespace {

// A member by name, an exact match preferred over one that differs in letter case.
const boost::json::value* member(const boost::json::object& object, std::string_view key) {
  if (auto it = object.find(key); it != object.end()) return &it->value();
  for (const auto& entry : object) {
    if (EqualFoldAscii(entry.key(), key)) return &entry.value();
  }
  return nullptr;
}

Result<std::string> textMember(const boost::json::object& object, std::string_view key) {
  const boost::json::value* value = member(object, key);
  if (!value || value->is_null()) return std::string();
  if (!value->is_string()) return Fail(fmt::format("field {}: expected a text", key));
  return std::string(value->get_string());
}

Result<std::int64_t> integerMember(const boost::json::object& object, std::string_view key) {
  const boost::json::value* value = member(object, key);
  if (!value || value->is_null()) return 0;
  if (value->is_int64()) return value->get_int64();
  return Fail(fmt::format("field {}: expected an integer", key));
}

Result<FeedArtifact> decodeArtifact(const boost::json::value& value) {
  if (!value.is_object()) return Fail("field artifacts: expected an object");
  const auto& object = value.get_object();
  FeedArtifact a;
  a.Url = TRY(textMember(object, "url"));
  a.FileName = TRY(textMember(object, "filename"));
  a.FileType = TRY(textMember(object, "filetype"));
  a.Size = TRY(integerMember(object, "size"));
  a.Platform = TRY(textMember(object, "platform"));
  a.Arch = TRY(textMember(object, "arch"));
  a.DigestAlgo = TRY(textMember(object, "digestAlgo"));
  a.Digest = TRY(textMember(object, "digest"));
  a.SignatureAlgo = TRY(textMember(object, "signatureAlgo"));
  a.Signature = TRY(textMember(object, "signature"));
  return a;
}

}  // namespace

Result<FeedDocument> DecodeFeedDocument(std::string_view body) {
  boost::system::error_code ec;
  boost::json::value root = boost::json::parse(body, ec);
  if (ec) return Fail(ec.message());
  if (!root.is_object()) return Fail("feed document is not a JSON object");
  const auto& object = root.get_object();
  FeedDocument doc;
  doc.SchemaVersion = TRY(integerMember(object, "schemaVersion"));
  doc.Version = TRY(textMember(object, "version"));
  doc.Channel = TRY(textMember(object, "channel"));
  doc.Name = TRY(textMember(object, "name"));
  doc.Notes = TRY(textMember(object, "notes"));
  doc.PublishedAt = TRY(textMember(object, "publishedAt"));
  if (const auto* list = member(object, "artifacts"); list && !list->is_null()) {
    if (!list->is_array()) return Fail("field artifacts: expected a list");
    for (const auto& item : list->get_array()) doc.Artifacts.push_back(TRY(decodeArtifact(item)));
  }
  if (const auto* meta = member(object, "metadata"); meta && !meta->is_null()) {
    if (!meta->is_object()) return Fail("field metadata: expected an object");
    doc.Metadata = meta->get_object();
  }
  return doc;
}

}  // namespace mirol::update
