/*
 * Turns a feed server's answer into a release to offer, or into none when nothing newer fits.
 * FeedSource::New checks the settings once; FeedSource::Check then builds the request URL,
 * collects the body up to a size cap and hands it to DecodeFeed, which parses the JSON, filters by
 * schema, channel and version, picks an artifact and resolves its URL. An empty optional means no
 * update, while a failed result means the feed could not be fetched or used. The date, version and
 * URL helpers share no mutable state, and ReleaseJson writes a finished release out as JSON.
 */
#include "update/feed.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

#include "core/quote.h"
#include "core/text.h"

namespace mirol::update {
namespace {

// A feed with a lower schemaVersion, or with none, which reads as 0, is accepted as well;
// DecodeFeed refuses only a higher one.
constexpr int kSupportedSchema = 1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// --- time ---------------------------------------------------------------------------------

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end of its year.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted by 399 first to round down: year
  // -1 gives era -1 and yoe 399, keeping yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // (153 * n + 2) / 5 is the number of days before the nth month after March. For 29 February n is
  // 11, which gives 337, and adding 28 makes day 365, counted from 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 moves the zero point from 0000-03-01 to 1970-01-01. For
  // 1970-01-01 itself era is 4 and doe is 135080, so 584388 + 135080 - 719468 gives 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month, day, hour, minute, second;
};

// The inverse of daysFromCivil with the time of day added. It knows no zones, so a caller that
// wants local clock time adds the offset to the seconds first.
Civil civilFromSeconds(std::int64_t seconds) {
  // Rounds down for times before 1970 as well: -1 gives day -1, and the rest is then 86399, which
  // is 23:59:59 of the day before.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  std::int64_t rest = seconds - days * 86400;
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  // Takes the leap days out before dividing by 365. On the last day of an era, doe 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399, where a plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted with the previous March-based year, so they get the one year
  // back here.
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  return {y,
          m,
          d,
          static_cast<unsigned>(rest / 3600),
          static_cast<unsigned>(rest / 60 % 60),
          static_cast<unsigned>(rest % 60)};
}

// Reads exactly the given number of digits, with no sign or space allowed. The value in out counts
// only when the result is true, since a failure can leave it half built.
bool readNumber(std::string_view text, std::size_t at, std::size_t digits, int& out) {
  if (at + digits > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    if (!isDigit(text[i])) return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

// The month must be 1 to 12 because it indexes the table; ParseRfc3339 tests that earlier in the
// same condition. February has 29 days in 2000 but 28 in 1900.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string formatClock(const Civil& c) {
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", c.year, c.month, c.day, c.hour,
                     c.minute, c.second);
}

// --- versions -----------------------------------------------------------------------------

struct SemVer {
  // Numbers stay decimal text, so a version part of any length can be compared without overflow.
  // Build metadata is checked by parseSemVer but not kept, so it has no influence on the order.
  std::string major, minor, patch, prerelease;
};

// Leading zeros are refused, which compareNumbers depends on when it takes the longer text for the
// larger number.
bool isNumber(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return false;
  return text.size() == 1 || text[0] != '0';
}

// The cast matters because std::isalnum is undefined for negative values, which a plain char can
// hold for non-ASCII bytes.
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }

// Dot-separated, non-empty identifiers; numeric ones of a pre-release without leading zeros.
bool validIdentifiers(std::string_view text, bool prerelease) {
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // An empty part catches a leading, trailing or doubled dot as well as an empty text.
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
  // Cuts at whichever of the two signs comes first, so a hyphen inside build metadata, as in
  // 1.0.0+a-b, does not start a pre-release.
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

// Both texts must be digits without leading zeros. Then a longer one is larger, so 10 beats 9, and
// for equal lengths the text order is the numeric order.
int compareNumbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// An empty text stands for a final release and ranks above any pre-release, so 1.0.0 is newer than
// 1.0.0-rc.1. Both texts must have passed validIdentifiers.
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
      // A numeric identifier ranks below one with letters, so 1.0.0-1 comes before 1.0.0-alpha.
      c = na ? -1 : 1;
    } else {
      c = pa.compare(pb) < 0 ? -1 : (pa == pb ? 0 : 1);
    }
    if (c != 0) return c;
    if (da == std::string_view::npos || db == std::string_view::npos) {
      // All identifiers so far are equal and at least one side has run out; the side with more
      // left is newer, so alpha comes before alpha.1.
      if (da == db) return 0;
      return da == std::string_view::npos ? -1 : 1;
    }
    a.remove_prefix(da + 1);
    b.remove_prefix(db + 1);
  }
}

// --- URLs ---------------------------------------------------------------------------------

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlPtr = std::unique_ptr<CURLU, CurlUrlDeleter>;

// Gives nothing for a part the URL does not have. The text is allocated by curl, so it is copied
// and then released with curl_free, not with delete or free.
std::optional<std::string> urlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

bool unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

// A path segment keeps a few extra signs and turns a space into %20, while a query value turns it
// into a plus sign. The version 1.0.0+5 thus stays as it is in a path and becomes 1.0.0%2B5 in a
// query.
std::string escape(std::string_view text, bool pathSegment) {
  std::string out;
  for (unsigned char c : text) {
    if (unreserved(c) || (pathSegment && std::string_view("$&+:=@").find(static_cast<char>(c)) !=
                                             std::string_view::npos)) {
      out += static_cast<char>(c);
    } else if (!pathSegment && c == ' ') {
      out += '+';
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

// The inverse of escape for query text. A percent sign without two hex digits after it fails the
// whole text, and parseQuery then drops that pair.
std::optional<std::string> queryUnescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%') {
      if (i + 2 >= text.size() + 0 || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        return std::nullopt;
      }
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The pairs of a query; malformed pairs are dropped.
std::map<std::string, std::vector<std::string>> parseQuery(std::string_view query) {
  std::map<std::string, std::vector<std::string>> values;
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? "" : query.substr(amp + 1);
    // Pairs that contain a semicolon are dropped too, not split at it.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    std::size_t eq = pair.find('=');
    auto key = queryUnescape(pair.substr(0, eq));
    // A key without an equals sign gets an empty value, so encodeQuery later writes it as key=
    // with the sign added.
    auto value = queryUnescape(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
    if (key && value) values[*key].push_back(*value);
  }
  return values;
}

// The map is ordered by key, so the parameters come out sorted and not in their original order;
// repeated values of one key keep theirs.
std::string encodeQuery(const std::map<std::string, std::vector<std::string>>& values) {
  std::string out;
  for (const auto& [key, list] : values) {
    for (const auto& value : list) {
      if (!out.empty()) out += '&';
      out += escape(key, false) + "=" + escape(value, false);
    }
  }
  return out;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // cannot cause an endless loop.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The artifact URL resolved against the request URL.
Result<std::string> resolveArtifactUrl(const std::string& requestUrl, const std::string& ref) {
  UrlPtr url(curl_url());
  // Setting a second URL on the same handle makes curl resolve it against the first, so a relative
  // reference such as app.zip works. The flag lets unknown schemes through, so that the check
  // below can name them in its error.
  if (curl_url_set(url.get(), CURLUPART_URL, requestUrl.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
          CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, ref.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return Fail(Error::Wrap("endpoint: artifact url", Error("invalid URL " + Quote(ref))));
  }
  std::string scheme = AsciiLower(urlPart(url.get(), CURLUPART_SCHEME).value_or(""));
  if (scheme != "http" && scheme != "https") {
    return Fail(
        Error::Wrap("endpoint: artifact url", Error("unsupported scheme " + Quote(scheme))));
  }
  return urlPart(url.get(), CURLUPART_URL).value_or(ref);
}

// --- feed document ------------------------------------------------------------------------

// A member by name, an exact match preferred over one that differs in letter case.
const boost::json::value* member(const boost::json::object& object, std::string_view key) {
  // The pointer leads into the given object and is valid only as long as that object lives and is
  // not changed.
  if (auto it = object.find(key); it != object.end()) return &it->value();
  for (const auto& entry : object) {
    if (EqualFoldAscii(entry.key(), key)) return &entry.value();
  }
  return nullptr;
}

// A missing member and a null both give an empty text, so callers cannot tell them from a member
// that is empty.
Result<std::string> textMember(const boost::json::object& object, std::string_view key) {
  const boost::json::value* value = member(object, key);
  if (!value || value->is_null()) return std::string();
  if (!value->is_string()) return Fail(fmt::format("field {}: expected a text", key));
  return std::string(value->get_string());
}

Result<std::int64_t> integerMember(const boost::json::object& object, std::string_view key) {
  const boost::json::value* value = member(object, key);
  if (!value || value->is_null()) return 0;
  // Numbers written with a fraction or an exponent, and those too large for a signed 64-bit
  // integer, are parsed as other kinds and end in the error below.
  if (value->is_int64()) return value->get_int64();
  return Fail(fmt::format("field {}: expected an integer", key));
}

struct FeedArtifact {
  std::string Url, FileName, FileType, Platform, Arch, DigestAlgo, Digest, SignatureAlgo, Signature;
  std::int64_t Size = 0;
};

struct FeedDocument {
  std::int64_t SchemaVersion = 0;
  std::string Version, Channel, Name, Notes, PublishedAt;
  std::vector<FeedArtifact> Artifacts;
  std::optional<boost::json::object> Metadata;
};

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

// Checks types only; whether a required value is there is left to DecodeFeed. Everything in the
// result is a copy, because the parsed root ends with this function.
Result<FeedDocument> decodeDocument(std::string_view body) {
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
    // One malformed entry fails the whole feed, even when another artifact would have matched this
    // platform.
    for (const auto& item : list->get_array()) doc.Artifacts.push_back(TRY(decodeArtifact(item)));
  }
  if (const auto* meta = member(object, "metadata"); meta && !meta->is_null()) {
    if (!meta->is_object()) return Fail("field metadata: expected an object");
    doc.Metadata = meta->get_object();
  }
  return doc;
}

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

std::optional<Timestamp> ParseRfc3339(std::string_view text) {
  int year, month, day, hour, minute, second;
  // The size test comes first because the shortest valid form, with a Z, has 20 characters; the
  // fixed positions that follow may then be read without further checks.
  if (text.size() < 20 || !readNumber(text, 0, 4, year) || text[4] != '-' ||
      !readNumber(text, 5, 2, month) || text[7] != '-' || !readNumber(text, 8, 2, day) ||
      (text[10] != 'T' && text[10] != 't') || !readNumber(text, 11, 2, hour) || text[13] != ':' ||
      !readNumber(text, 14, 2, minute) || text[16] != ':' || !readNumber(text, 17, 2, second)) {
    return std::nullopt;
  }
  // The month is tested before daysInMonth uses it as an index. A leap second, written as 60, is
  // refused.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::size_t at = 19;
  std::int32_t nanos = 0;
  if (at < text.size() && text[at] == '.') {
    std::size_t start = ++at;
    while (at < text.size() && isDigit(text[at])) ++at;
    std::size_t digits = at - start;
    if (digits == 0 || digits > 9) return std::nullopt;
    // Pads the fraction to nine digits: .12 becomes 120000000 nanoseconds.
    for (std::size_t i = 0; i < 9; ++i) {
      nanos = nanos * 10 + (i < digits ? text[start + i] - '0' : 0);
    }
  }
  std::int32_t offset = 0;
  std::string_view zone = text.substr(at);
  if (zone != "Z" && zone != "z") {
    int zh, zm;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !readNumber(zone, 1, 2, zh) ||
        zone[3] != ':' || !readNumber(zone, 4, 2, zm) || zh > 23 || zm > 59) {
      return std::nullopt;
    }
    offset = (zh * 3600 + zm * 60) * (zone[0] == '-' ? -1 : 1);
  }
  std::int64_t local =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
      hour * 3600 + minute * 60 + second;
  // Seconds are UTC, and the offset is kept only to print the time as it was written. For
  // 2024-03-01T02:00:00+02:00 the local value is 1709258400, and subtracting 7200 gives
  // 1709251200, midnight UTC.
  return Timestamp{local - offset, nanos, offset};
}

std::string FormatRfc3339Nano(const Timestamp& time) {
  // Adding the offset undoes the subtraction in ParseRfc3339 and gives the local clock time again.
  std::string out = formatClock(civilFromSeconds(time.Seconds + time.OffsetSeconds));
  if (time.Nanos != 0) {
    std::string fraction = fmt::format("{:09}", time.Nanos);
    // Drops trailing zeros, so 120000000 prints as .12. The test for zero above makes sure that at
    // least one digit is left.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += "." + fraction;
  }
  if (time.OffsetSeconds == 0) return out + "Z";
  // The sign is printed separately, so the division works on the absolute value: -19800 seconds
  // are 330 minutes and print as -05:30.
  int offset = std::abs(time.OffsetSeconds) / 60;
  return out +
         fmt::format("{}{:02}:{:02}", time.OffsetSeconds < 0 ? '-' : '+', offset / 60, offset % 60);
}

std::string FormatUtc(std::int64_t seconds) { return formatClock(civilFromSeconds(seconds)) + "Z"; }

int CompareVersions(std::string_view a, std::string_view b) {
  auto va = parseSemVer("v" + std::string(a));
  auto vb = parseSemVer("v" + std::string(b));
  // A version that cannot be parsed ranks below any valid one, and two such versions count as
  // equal. A text that brings its own leading v is among them, since another is added above.
  if (!va || !vb) return va ? 1 : (vb ? -1 : 0);
  if (int c = compareNumbers(va->major, vb->major)) return c;
  if (int c = compareNumbers(va->minor, vb->minor)) return c;
  if (int c = compareNumbers(va->patch, vb->patch)) return c;
  return comparePrerelease(va->prerelease, vb->prerelease);
}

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

// Placeholders in the feed URL are filled in, and values without a placeholder become query
// parameters. A feed query of b=2&a=1 with arch amd64 and version 1.0.0, the other values having
// placeholders, ends as a=1&arch=amd64&b=2&version=1.0.0.
Result<std::string> BuildRequestUrl(const std::string& feedUrl, const std::string& platform,
                                    const std::string& arch, const std::string& version,
                                    const std::string& channel) {
  std::string text = feedUrl;
  std::map<std::string, std::string> kept;
  for (auto [name, value] : {std::pair<std::string, std::string>{"platform", platform},
                             {"arch", arch},
                             {"version", version},
                             {"channel", channel}}) {
    std::string placeholder = "{{" + name + "}}";
    if (text.find(placeholder) != std::string::npos) {
      // Escaping also covers braces and slashes, so an inserted value can neither form a
      // placeholder for a later round nor add a path segment.
      replaceAll(text, placeholder, escape(value, true));
    } else if (name != "channel" || !value.empty()) {
      kept[name] = value;
    }
  }
  UrlPtr url(curl_url());
  if (CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
      rc != CURLUE_OK) {
    return Fail(Error::Wrap("endpoint: invalid URL", Error(curl_url_strerror(rc))));
  }
  // With nothing to add, the query is left alone and keeps its order.
  if (kept.empty()) return urlPart(url.get(), CURLUPART_URL).value_or(text);
  auto values = parseQuery(urlPart(url.get(), CURLUPART_QUERY).value_or(""));
  // Replaces all values of the same name that the feed URL already had.
  for (const auto& [name, value] : kept) values[name] = {value};
  std::string query = encodeQuery(values);
  // Without flags curl takes the text as already encoded; encoding it again would turn each %2B
  // into %252B.
  curl_url_set(url.get(), CURLUPART_QUERY, query.c_str(), 0);
  return urlPart(url.get(), CURLUPART_URL).value_or(text);
}

Result<std::optional<Release>> DecodeFeed(std::string_view body, const std::string& requestUrl,
                                          const std::string& currentVersion,
                                          const std::string& platform, const std::string& arch,
                                          const std::string& channel) {
  auto doc = decodeDocument(body);
  if (!doc) return Fail(Error::Wrap("endpoint: decode manifest", doc.error()));
  if (doc->SchemaVersion > kSupportedSchema) {
    return Fail(
        fmt::format("endpoint: manifest schemaVersion {} is newer than supported version {}",
                    doc->SchemaVersion, kSupportedSchema));
  }
  if (doc->Version.empty()) return Fail("endpoint: manifest missing version");
  if (!doc->Channel.empty() && !EqualFoldAscii(doc->Channel, channel)) return std::nullopt;
  // Channel and version are tested before the artifacts, so a feed with nothing newer is no error
  // even if it has no artifact for this platform.
  if (CompareVersions(doc->Version, currentVersion) <= 0) return std::nullopt;

  // The first match wins, so the order of the feed decides between several fitting artifacts.
  auto chosen = std::find_if(doc->Artifacts.begin(), doc->Artifacts.end(), [&](const auto& a) {
    return MatchesAlias(platform, a.Platform) && MatchesAlias(arch, a.Arch);
  });
  if (chosen == doc->Artifacts.end()) {
    return Fail(fmt::format("endpoint: manifest {} has no artifact for {}/{}", doc->Version,
                            platform, arch));
  }
  if (chosen->Url.empty()) {
    return Fail(fmt::format("endpoint: artifact for {}/{} has no url", platform, arch));
  }
  auto url = resolveArtifactUrl(requestUrl, chosen->Url);
  if (!url) return Fail(url.error());
  auto verification = verificationOf(*chosen);
  if (!verification) {
    return Fail(Error::Wrap(
        fmt::format("endpoint: manifest {}, artifact for {}/{}", doc->Version, platform, arch),
        verification.error()));
  }

  Release release;
  release.Version = doc->Version;
  release.Channel = doc->Channel;
  release.Name = doc->Name;
  release.Notes = doc->Notes;
  // A missing or malformed date leaves the field empty and does not fail the release.
  release.PublishedAt = ParseRfc3339(doc->PublishedAt);
  release.Artifact.FileName = chosen->FileName.empty() ? defaultFileName(*url) : chosen->FileName;
  release.Artifact.FileType =
      chosen->FileType.empty() ? defaultFileType(release.Artifact.FileName) : chosen->FileType;
  release.Artifact.Size = chosen->Size;
  // Stores the engine's own names, not the alias used in the feed, so x64 in the feed becomes
  // amd64 for an amd64 engine.
  release.Artifact.Platform = platform;
  release.Artifact.Arch = arch;
  // Metadata is always present afterwards, because the resolved artifact URL is stored in it and
  // replaces a feed entry of the same key.
  release.Metadata = doc->Metadata.value_or(boost::json::object());
  (*release.Metadata)[kArtifactUrlKey] = *url;
  release.Integrity = std::move(*verification);
  return release;
}

// Expects the host without port, and an IPv6 address in its brackets, as CheckFeedUrl cuts it out.
// Short forms such as 127.1 are refused, because exactly three dots are required.
bool IsLoopbackHost(std::string_view host) {
  std::string lower = AsciiLower(host);
  if (lower == "localhost" || lower == "[::1]") return true;
  if (!lower.starts_with("127.")) return false;
  int dots = 0;
  for (char c : lower) {
    if (c == '.') {
      ++dots;
    } else if (!isDigit(c)) {
      return false;
    }
  }
  return dots == 3 && lower.back() != '.' && lower.find("..") == std::string::npos;
}

Status CheckFeedUrl(std::string_view url) {
  std::size_t colon = url.find("://");
  std::string scheme = AsciiLower(url.substr(0, colon == std::string_view::npos ? 0 : colon));
  if (scheme == "https") return {};
  std::string_view host;
  if (colon != std::string_view::npos) {
    host = url.substr(colon + 3);
    host = host.substr(0, host.find_first_of("/?#"));
    // Removes user information before the host, up to the last at sign: user@localhost:8080
    // becomes localhost:8080.
    if (std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    // An IPv6 host has colons of its own, so it is cut after its closing bracket. If that is
    // missing, npos + 1 wraps to 0, the host becomes empty and the URL is refused.
    std::size_t port = host.starts_with('[') ? host.find(']') + 1 : host.find(':');
    host = host.substr(0, port);
  }
  if (scheme == "http" && IsLoopbackHost(host)) return {};
  return Fail(fmt::format(
      "endpoint: feed URL must use https unless its host is a loopback address: {}", url));
}

Result<FeedSource> FeedSource::New(FeedSettings settings, HttpClient client) {
  if (settings.Url.empty()) return Fail("endpoint: feed URL is empty");
  if (Status secure = CheckFeedUrl(settings.Url); !secure) return Fail(secure.error());
  return FeedSource(std::move(settings), client);
}

Result<std::optional<Release>> FeedSource::Check(const std::string& currentVersion,
                                                 const std::string& platform,
                                                 const std::string& arch,
                                                 const Context& context) const {
  auto requestUrl =
      BuildRequestUrl(settings_.Url, platform, arch, currentVersion, settings_.Channel);
  if (!requestUrl) return Fail(requestUrl.error());
  static const Error bodyCut("feed body cut at the size cap");
  std::string body;
  auto sink = [&](std::span<const std::uint8_t> piece) -> Status {
    // The body never grows beyond the cap, so this cannot wrap. With a cap of 10 and 8 bytes held,
    // a piece of 5 adds 2 bytes and then stops the transfer.
    std::size_t room = settings_.BodyCap - body.size();
    body.append(reinterpret_cast<const char*>(piece.data()), std::min(room, piece.size()));
    if (piece.size() > room) return Fail(bodyCut);
    return {};
  };
  auto response = client_.Get(*requestUrl, {{"Accept", "application/json"}}, sink, context);
  // Reaching the cap is not treated as a failed fetch: the bytes kept so far go to DecodeFeed,
  // where JSON cut off in the middle fails to parse.
  if (!response && !Is(response.error(), bodyCut)) {
    return Fail(Error::Wrap("endpoint: fetch manifest", response.error()));
  }
  if (response) {
    // A server may answer with either status to say that it has no update.
    if (response->Status == 204 || response->Status == 404) return std::nullopt;
    if (response->Status < 200 || response->Status > 299) {
      return Fail(fmt::format("endpoint: manifest request failed: HTTP {}", response->Status));
    }
  }
  return DecodeFeed(body, *requestUrl, currentVersion, platform, arch, settings_.Channel);
}

}  // namespace mirol::update
