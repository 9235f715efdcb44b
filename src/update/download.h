#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "core/result.h"
#include "update/context.h"

namespace mirol::update {

struct HttpLimits {
  // Each exchange, reading the whole body included.
  std::chrono::milliseconds Exchange{30'000};
  int MaxRedirects = 10;
  // The certificates trusted for HTTPS; empty: the system's (tests trust their own server's).
  std::string CaFile;
};

struct HttpResponse {
  long Status = 0;
  std::int64_t ContentLength = -1;  // -1 when the server did not say
};

// The one HTTP client of the updater, for the feed and the artifacts: GET only, TLS
// verification always on, http and https only, and no redirect from https to anything else. A
// header such as "Authorization" is sent only to the first host.
class HttpClient {
 public:
  // Takes each piece of a successful (2xx) answer's body; an error stops the transfer and is
  // returned unchanged by Get.
  using Sink = std::function<Status(std::span<const std::uint8_t>)>;

  // Called once before the first piece of a successful answer's body.
  using StartFn = std::function<void(const HttpResponse&)>;

  explicit HttpClient(HttpLimits limits = {}) : limits_(limits) {}

  Result<HttpResponse> Get(const std::string& url,
                           const std::map<std::string, std::string>& headers, const Sink& sink,
                           const Context& context, const StartFn& onStart = {}) const;

 private:
  HttpLimits limits_;
};

struct Release;

// Streams the release's artifact to write in pieces of 64 KiB, reporting the running count and
// the expected total after each piece.
using ProgressFn = std::function<void(std::int64_t received, std::int64_t total)>;
Status DownloadArtifact(const HttpClient& client, const Release& release,
                        const HttpClient::Sink& write, const ProgressFn& progress,
                        const Context& context);

}  // namespace mirol::update
