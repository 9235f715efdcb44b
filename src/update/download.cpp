/*
 * Fetches a URL with libcurl and streams the body of a 2xx answer to a caller's sink.
 * HttpClient::Get sets up one easy handle for each call and runs it to the end on the calling
 * thread; the callbacks share a Transfer on its stack, through which a sink's error finds its way
 * back past libcurl. DownloadArtifact sits on top: it takes the URL from the release's metadata,
 * counts what the sink has accepted and turns a status outside 2xx into an error.
 */
#include "update/download.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>

#include "update/feed.h"

namespace mirol::update {
namespace {

constexpr std::size_t kPiece = 64 * 1024;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// curl_global_init must have run before a handle is made, and older libcurl builds do not allow
// concurrent calls to it, hence the once_flag.
void initOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The state one transfer's callbacks share.
struct Transfer {
  CURL* easy;
  const HttpClient::Sink* sink;
  const HttpClient::StartFn* onStart;
  const Context* context;
  std::optional<Error> sinkError;
  std::optional<long> status;

  // Reads the status on first use and keeps it. An empty status therefore also tells onBody that
  // no piece of the body has been seen yet.
  bool successful() {
    if (!status) {
      long code = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
      status = code;
    }
    return *status >= 200 && *status <= 299;
  }
};

// libcurl passes 1 as the second argument, so size alone is the byte count. Returning a different
// count than size would abort the transfer.
std::size_t onBody(char* data, std::size_t, std::size_t size, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  // The order of these tests matters: successful() fills in status, so status must be looked at
  // first. From the second piece on the condition fails at once, which is what makes onStart run a
  // single time.
  if (!transfer->status && transfer->successful() && *transfer->onStart) {
    curl_off_t length = -1;
    curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    (*transfer->onStart)(HttpResponse{*transfer->status, length});
  }
  if (!transfer->successful()) return size;  // an error page: only its status matters
  Status taken = (*transfer->sink)(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data), size));
  if (!taken) {
    transfer->sinkError = taken.error();
    return CURL_WRITEFUNC_ERROR;
  }
  return size;
}

// libcurl also calls this while no data arrives, so a stalled server does not hold up a
// cancellation. A nonzero result ends the transfer with CURLE_ABORTED_BY_CALLBACK, which
// transportError then explains from the context.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->context->Done() ? 1 : 0;
}

// callerBound: the caller's deadline, not the exchange limit, was the transfer's time limit.
Error transportError(CURLcode code, const char* detail, const Context& context,
                     std::chrono::milliseconds exchange, int maxRedirects, bool callerBound) {
  if (code == CURLE_TOO_MANY_REDIRECTS) {
    return Error(fmt::format("stopped after {} redirects", maxRedirects));
  }
  if (code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_OPERATION_TIMEDOUT) {
    if (context.stop.stop_requested()) return Error("context canceled");
    // The time limit is cut to whole milliseconds, so libcurl can time out just before Done()
    // turns true. callerBound makes that case read as the caller's deadline too, instead of
    // blaming the exchange limit.
    if (context.Done() || (code == CURLE_OPERATION_TIMEDOUT && callerBound)) {
      return Error("context deadline exceeded");
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
      return Error(fmt::format("exchange took longer than {} ms", exchange.count()));
    }
  }
  return Error(detail[0] != '\0' ? std::string(detail) : curl_easy_strerror(code));
}

bool startsWithHttps(std::string_view url) {
  constexpr std::string_view kHttps = "https:";
  if (url.size() < kHttps.size()) return false;
  for (std::size_t i = 0; i < kHttps.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kHttps[i]) return false;
  }
  return true;
}

}  // namespace

Result<HttpResponse> HttpClient::Get(const std::string& url,
                                     const std::map<std::string, std::string>& headers,
                                     const Sink& sink, const Context& context,
                                     const StartFn& onStart) const {
  initOnce();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return Fail("http client: cannot create a transfer");
  std::unique_ptr<curl_slist, ListDeleter> list;
  for (const auto& [name, value] : headers) {
    list.reset(curl_slist_append(list.release(), (name + ": " + value).c_str()));
  }
  auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
      context.deadline - std::chrono::steady_clock::now());
  // With Exchange at 30,000 ms, a deadline 5 s away gives a limit of about 5,000 ms and
  // callerBound true; one 60 s away gives 30,000 ms and false.
  bool callerBound = context.deadline != std::chrono::steady_clock::time_point::max() &&
                     remaining < limits_.Exchange;
  // libcurl reads a timeout of 0 as no timeout at all, so a deadline that has already passed
  // becomes 1 ms.
  auto limit = std::max<std::chrono::milliseconds>(std::chrono::milliseconds(1),
                                                   callerBound ? remaining : limits_.Exchange);

  Transfer transfer{easy.get(), &sink, &onStart, &context, std::nullopt, std::nullopt};
  char detail[CURL_ERROR_SIZE] = {};
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, list.get());
  // What came over https is never handed on to plain http by a redirect: that would let
  // anyone on the path answer in the server's place.
  const bool secure = startsWithHttps(url);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  if (!limits_.CaFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, limits_.CaFile.c_str());
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(limits_.MaxRedirects));
  // Credentials stay with the host they were given for; libcurl drops them on a redirect to
  // another host, port or scheme unless told otherwise.
  curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // This is a request for the receive buffer's size, not a promise about pieces: onBody may get
  // less at a time, and a sink must take whatever length comes.
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(kPiece));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  // Despite its name this has to be 0, or onProgress is not called.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, detail);

  CURLcode code = curl_easy_perform(e);
  // Looked at before code: when the sink fails, libcurl only reports a write error, and the sink's
  // own reason would be lost.
  if (transfer.sinkError) return Fail(*transfer.sinkError);
  if (code == CURLE_UNSUPPORTED_PROTOCOL && secure) {
    char* where = nullptr;
    curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &where);
    return Fail(
        fmt::format("refused a redirect from https to {}", where ? where : "another scheme"));
  }
  if (code != CURLE_OK) {
    return Fail(
        transportError(code, detail, context, limits_.Exchange, limits_.MaxRedirects, callerBound));
  }
  // These are the values of the last answer after redirects. A 404 ends up here as well, so
  // callers have to check Status themselves.
  HttpResponse response;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.Status);
  curl_off_t length = -1;
  curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  response.ContentLength = length;
  return response;
}

Status DownloadArtifact(const HttpClient& client, const Release& release,
                        const HttpClient::Sink& write, const ProgressFn& progress,
                        const Context& context) {
  if (!release.Metadata) return Fail("endpoint: release missing metadata");
  auto found = release.Metadata->find(kArtifactUrlKey);
  if (found == release.Metadata->end() || !found->value().is_string() ||
      found->value().get_string().empty()) {
    return Fail("endpoint: release metadata missing artifact URL");
  }
  std::string url(found->value().get_string());
  std::int64_t received = 0;
  std::int64_t total = release.Artifact.Size;
  std::optional<Error> writeError;
  // The size given by the release wins. If it is 0, the server's length is used, and if that is
  // unknown too (-1), total stays 0.
  auto onStart = [&](const HttpResponse& response) {
    if (total == 0 && response.ContentLength > 0) total = response.ContentLength;
  };
  auto sink = [&](std::span<const std::uint8_t> piece) -> Status {
    if (Status written = write(piece); !written) {
      // Kept aside so that a failure to write is returned as it is, without the "endpoint:
      // download" prefix that would make it look like a network error.
      writeError = written.error();
      return written;
    }
    received += static_cast<std::int64_t>(piece.size());
    if (progress) progress(received, total);
    return {};
  };
  auto response = client.Get(url, {{"Accept", "application/octet-stream"}}, sink, context, onStart);
  if (writeError) return Fail(*writeError);
  if (!response) return Fail(Error::Wrap("endpoint: download", response.error()));
  if (response->Status < 200 || response->Status > 299) {
    return Fail(fmt::format("endpoint: download: HTTP {}", response->Status));
  }
  return {};
}

}  // namespace mirol::update
