#include "update/version.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace mirol::update {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct SemVer {
  std::string major, minor, patch, prerelease;
};

bool isNumber(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return false;
  return text.size() == 1 || text[0] != '0';
}

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }

// Dot-separated, non-empty identifiers; numeric ones of a pre-release without leading zeros.
bool validIdentifiers(std::string_view text, bool prerelease) {
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty() || !std::all_of(part.begin(), part.end(), isIdentifierChar)) return false;
    if (prerelease && std::all_of(part.begin(), part.end(), isDigit) && !isNumber(part)) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

std::optional<SemVer> parseSemVer(std::string_view text) {
  if (text.empty() || text[0] != 'v') return std::nullopt;
  text.remove_prefix(1);
  SemVer v{"", "0", "0", ""};
  std::size_t end = text.find_first_of("-+");
  std::string_view core = text.substr(0, end);
  std::string_view rest = end == std::string_view::npos ? "" : text.substr(end);
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t dot = core.find('.', start);
    parts.push_back(core.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() > 3) return std::nullopt;
  for (auto part : parts) {
    if (!isNumber(part)) return std::nullopt;
  }
  if (!rest.empty() && parts.size() != 3) return std::nullopt;
  v.major = parts[0];
  if (parts.size() > 1) v.minor = parts[1];
  if (parts.size() > 2) v.patch = parts[2];
  if (!rest.empty() && rest[0] == '-') {
    std::size_t plus = rest.find('+');
    std::string_view pre = rest.substr(1, plus == std::string_view::npos ? plus : plus - 1);
    if (!validIdentifiers(pre, true)) return std::nullopt;
    v.prerelease = pre;
    rest = plus == std::string_view::npos ? "" : rest.substr(plus);
  }
  if (!rest.empty() && !validIdentifiers(rest.substr(1), false)) return std::nullopt;
  return v;
}

int compareNumbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

int comparePrerelease(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  if (a.empty()) return 1;
  if (b.empty()) return -1;
  while (true) {
    std::size_t da = a.find('.'), db = b.find('.');
    std::string_view pa = a.substr(0, da), pb = b.substr(0, db);
    bool na = std::all_of(pa.begin(), pa.end(), isDigit);
    bool nb = std::all_of(pb.begin(), pb.end(), isDigit);
    int c = 0;
    if (na && nb) {
      c = compareNumbers(pa, pb);
    } else if (na != nb) {
      c = na ? -1 : 1;
    } else {
      c = pa.compare(pb) < 0 ? -1 : (pa == pb ? 0 : 1);
    }
    if (c != 0) return c;
    if (da == std::string_view::npos || db == std::string_view::npos) {
      if (da == db) return 0;
      return da == std::string_view::npos ? -1 : 1;
    }
    a.remove_prefix(da + 1);
    b.remove_prefix(db + 1);
  }
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
  auto va = parseSemVer("v" + std::string(a));
  auto vb = parseSemVer("v" + std::string(b));
  if (!va || !vb) return va ? 1 : (vb ? -1 : 0);
  if (int c = compareNumbers(va->major, vb->major)) return c;
  if (int c = compareNumbers(va->minor, vb->minor)) return c;
  if (int c = compareNumbers(va->patch, vb->patch)) return c;
  return comparePrerelease(va->prerelease, vb->prerelease);
}

}  // namespace mirol::update
