#include "app/sync_history.h"

#include <openssl/evp.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cstdlib>

#include "config/file_ops.h"
#include "config/replace.h"
#include "core/random.h"

namespace mirol::app {

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

constexpr char kVersionsFile[] = "versions.json";
constexpr char kMachineFile[] = "machine-id";
constexpr std::string_view kTempPrefix = ".mirol-sync-";

std::string hexOf(const unsigned char* bytes, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// OpenSSL's, for the processor's own SHA-256 instructions: a catalogue of ten thousand projects
// is seven megabytes, hashed for every version remembered.
std::string sha256(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    return std::string();
  }
  return hexOf(digest, size);
}

Status writeWhole(const fs::path& file, const std::string& bytes) {
  TRY(config::makeDirs(file.parent_path()));
  auto temp = TRY(config::TempFile::Create(file.parent_path(), kTempPrefix));
  TRY(temp.WriteAndClose(bytes));
  return config::replaceFile(temp.Path(), file);
}

std::optional<json::value> readJson(const fs::path& file) {
  auto bytes = config::readFile(file);
  if (!bytes) return std::nullopt;
  boost::system::error_code ec;
  json::value value = json::parse(*bytes, ec);
  if (ec) return std::nullopt;
  return value;
}

bool isHash(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A machine id is a file name of hexadecimal digits, never a path.
bool isMachineID(std::string_view id) {
  return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

SyncHistory::SyncHistory(fs::path stateDir, fs::path dataDir)
    : stateDir_(stateDir / "sync" / sha256(config::fromPath(dataDir)).substr(0, 32)),
      machineFile_(stateDir / kMachineFile),
      dataDir_(std::move(dataDir)) {}

std::optional<fs::path> SyncHistory::DefaultStateDir() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && fs::path(state).is_absolute()) return fs::path(state) / "mirol";
  const char* home = std::getenv("HOME");
  if (home == nullptr || !fs::path(home).is_absolute()) return std::nullopt;
  return fs::path(home) / ".local" / "state" / "mirol";
}

std::string SyncHistory::HashOf(const model::Config& config) {
  return sha256(model::SerializeIndented(config));
}

Result<std::string> SyncHistory::machineID() {
  if (auto existing = config::readFile(machineFile_); existing && isMachineID(*existing)) {
    return *existing;
  }
  std::string id = TRY(RandomHex(16));
  TRY(writeWhole(machineFile_, id));
  return id;
}

// The index lists the hashes newest first; each version is a file of its own, read only when
// it is the base, so that remembering a version writes one document and reads none.
fs::path SyncHistory::versionFile(const std::string& hash) const {
  return stateDir_ / "versions" / hash;
}

std::vector<std::string> SyncHistory::index() {
  std::vector<std::string> hashes;
  auto stored = readJson(stateDir_ / kVersionsFile);
  if (!stored || !stored->is_array()) return hashes;
  for (const json::value& hash : stored->as_array()) {
    if (hash.is_string() && isHash(hash.as_string())) hashes.emplace_back(hash.as_string());
  }
  return hashes;
}

Status SyncHistory::writeIndex(const std::vector<std::string>& hashes) {
  TRY(writeWhole(stateDir_ / kVersionsFile, json::serialize(json::value_from(hashes))));
  // Versions that fell off the end.
  std::error_code ec;
  for (fs::directory_iterator it(stateDir_ / "versions", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = config::fromPath(it->path().filename());
    if (isHash(name) && std::find(hashes.begin(), hashes.end(), name) == hashes.end()) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
  return {};
}

Status SyncHistory::writeListed(const std::string& machine,
                                const std::vector<std::string>& hashes) {
  return writeWhole(dataDir_ / kSyncHistoryDir / (machine + ".json"),
                    json::serialize(json::object{{"versions", json::value_from(hashes)}}));
}

std::vector<std::set<std::string>> SyncHistory::othersListed(const std::string& machine) {
  std::vector<std::set<std::string>> others;
  std::error_code ec;
  for (fs::directory_iterator it(dataDir_ / kSyncHistoryDir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path name = it->path().filename();
    if (name.extension() != ".json" || !isMachineID(config::fromPath(name.stem())) ||
        config::fromPath(name.stem()) == machine) {
      continue;
    }
    std::set<std::string> hashes;
    if (auto listed = readJson(it->path()); listed && listed->is_object()) {
      if (const json::value* versions = listed->as_object().if_contains("versions");
          versions && versions->is_array()) {
        for (const json::value& hash : versions->as_array()) {
          if (hash.is_string()) hashes.emplace(hash.as_string());
        }
      }
    }
    others.push_back(std::move(hashes));
  }
  return others;
}

Status SyncHistory::Record(const model::Config& config) {
  std::lock_guard guard(mu_);
  const std::string machine = TRY(machineID());
  std::vector<std::string> hashes = index();
  const std::string document = model::SerializeIndented(config);
  const std::string hash = sha256(document);
  if (!hashes.empty() && hashes.front() == hash) return {};
  std::error_code ec;
  if (!fs::exists(versionFile(hash), ec)) TRY(writeWhole(versionFile(hash), document));
  std::erase(hashes, hash);
  hashes.insert(hashes.begin(), hash);
  if (hashes.size() > kSyncHistoryLimit) hashes.resize(kSyncHistoryLimit);
  TRY(writeIndex(hashes));
  return writeListed(machine, hashes);
}

std::optional<model::Config> SyncHistory::Base() {
  std::lock_guard guard(mu_);
  auto machine = machineID();
  if (!machine) return std::nullopt;
  const std::vector<std::string> hashes = index();
  const auto found = project::ChooseMergeBase(hashes, othersListed(*machine));
  if (!found) return std::nullopt;
  // A version file that is gone or no longer what its name says is no base.
  auto bytes = config::readFile(versionFile(hashes[*found]));
  if (!bytes || sha256(*bytes) != hashes[*found]) return std::nullopt;
  auto config = model::Decode(*bytes);
  if (!config) return std::nullopt;
  return std::move(*config);
}

}  // namespace mirol::app
