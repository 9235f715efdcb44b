#include "update/feed_url.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/quote.h"
#include "core/text.h"

namespace mirol::update {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlPtr = std::unique_ptr<CURLU, CurlUrlDeleter>;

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

constexpr PercentDecoding kQueryForm{.PlusIsSpace = true};

// The pairs of a query; malformed pairs are dropped.
std::map<std::string, std::vector<std::string>> parseQuery(std::string_view query) {
  std::map<std::string, std::vector<std::string>> values;
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? "" : query.substr(amp + 1);
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    std::size_t eq = pair.find('=');
    auto key = PercentDecode(pair.substr(0, eq), kQueryForm);
    auto value = PercentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), kQueryForm);
    if (key && value) values[*key].push_back(*value);
  }
  return values;
}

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
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

Result<std::string> ResolveArtifactUrl(const std::string& requestUrl, const std::string& ref) {
  UrlPtr url(curl_url());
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
  if (kept.empty()) return urlPart(url.get(), CURLUPART_URL).value_or(text);
  auto values = parseQuery(urlPart(url.get(), CURLUPART_QUERY).value_or(""));
  for (const auto& [name, value] : kept) values[name] = {value};
  std::string query = encodeQuery(values);
  curl_url_set(url.get(), CURLUPART_QUERY, query.c_str(), 0);
  return urlPart(url.get(), CURLUPART_URL).value_or(text);
}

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
    if (std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    std::size_t port = host.starts_with('[') ? host.find(']') + 1 : host.find(':');
    host = host.substr(0, port);
  }
  if (scheme == "http" && IsLoopbackHost(host)) return {};
  return Fail(fmt::format(
      "endpoint: feed URL must use https unless its host is a loopback address: {}", url));
}

}  // namespace mirol::update
