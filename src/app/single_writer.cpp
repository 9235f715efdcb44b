#include "app/single_writer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <thread>

#include "config/file_ops.h"
#include "core/text.h"

namespace mirol::app {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

Result<HttpAnswer> PostLoopback(std::uint16_t port, std::string_view target, std::string body,
                                std::chrono::milliseconds timeout, const HeaderFields& headers) {
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  beast::error_code ec;
  stream.expires_after(timeout);
  stream.socket().open(net::ip::tcp::v4(), ec);
  if (!ec) stream.socket().connect({net::ip::make_address_v4("127.0.0.1"), port}, ec);
  if (ec) return Fail(Error::WithCause(ErrAppUnreachable.Message() + ": " + ec.message(), ErrAppUnreachable));

  http::request<http::string_body> request{http::verb::post, std::string(target), 11};
  request.set(http::field::host, fmt::format("127.0.0.1:{}", port));
  request.set(http::field::content_type, "application/json");
  request.set(http::field::accept, "application/json, text/event-stream");
  for (const auto& [name, value] : headers) request.set(name, value);
  request.body() = std::move(body);
  request.prepare_payload();
  http::write(stream, request, ec);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  if (!ec) http::read(stream, buffer, parser, ec);
  if (ec) return Fail(Error::WithCause(ErrAppUnreachable.Message() + ": " + ec.message(), ErrAppUnreachable));
  stream.socket().shutdown(net::ip::tcp::socket::shutdown_both, ec);
  auto response = parser.release();
  // A server that is stopping answers 503 before it closes: the same as not answering.
  if (response.result_int() == 503) return Fail(ErrAppUnreachable);
  return HttpAnswer{response.result_int(), std::move(response.body())};
}

namespace {

namespace json = boost::json;

Result<std::string> commandAnswer(const HttpAnswer& answer) {
  boost::system::error_code ec;
  json::value parsed = json::parse(answer.Body, ec);
  if (answer.Status != 200 || ec || !parsed.is_object()) {
    return Fail(fmt::format("the running Mirol refused the command ({}): {}", answer.Status,
                            TrimSpace(answer.Body)));
  }
  const json::object& o = parsed.get_object();
  if (const json::value* error = o.if_contains("error"); error && error->is_string()) {
    return Fail(std::string(error->get_string()));
  }
  const json::value* result = o.if_contains("result");
  return result ? json::serialize(*result) : std::string("null");
}

}  // namespace

Result<std::string> SendAppCommand(const Endpoint& endpoint, std::chrono::milliseconds timeout,
                                   json::object command) {
  command["token"] = endpoint.Token;
  auto answer = TRY(PostLoopback(endpoint.Port, "/command", json::serialize(command), timeout));
  return commandAnswer(answer);
}

Result<std::string> WithWriter(const DataLocation& location, const WriterRoute& route,
                               std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool appSeen = false;
  for (;;) {
    auto opened = config::Store::Open(location.DataDir, location.LegacyConfig);
    if (opened) {
      Result<std::string> done = route.local(*opened->store);
      Status closed = opened->store->Close();
      if (done && !closed) return Fail(closed.error());
      return done;
    }
    if (!Is(opened.error(), config::ErrDirectoryInUse)) return Fail(opened.error());
    if (std::optional<Endpoint> endpoint = ReadEndpoint(location.DataDir)) {
      appSeen = true;
      Result<std::string> done = route.app(*endpoint);
      if (done || !Is(done.error(), ErrAppUnreachable)) return done;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // Without a published endpoint the holder is another command, or an application whose
      // local server could not start (its ports taken): say so, keeping the store's error.
      std::string_view why = appSeen ? "the running Mirol does not answer on its local endpoint"
                                     : "no running Mirol publishes a local endpoint (is its MCP "
                                       "server running?)";
      return Fail(Error::WithCause(fmt::format("{} ({})", opened.error().Message(), why),
                                   opened.error()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

Result<model::Config> ReadCatalogue(const DataLocation& location) {
  auto opened = config::Store::Open(location.DataDir, location.LegacyConfig);
  if (opened) {
    auto snapshot = opened->store->Snapshot();
    (void)opened->store->Close();
    if (!snapshot) return Fail(snapshot.error());
    return std::move(snapshot->Config);
  }
  if (!Is(opened.error(), config::ErrDirectoryInUse)) return Fail(opened.error());
  std::filesystem::path file = std::filesystem::path(location.DataDir) / config::kConfigFileName;
  auto bytes = config::readFile(file);
  if (!bytes) {
    if (Is(bytes.error(), config::ErrNotExist)) return model::DefaultConfig();
    return Fail(fmt::format("read configuration {}: {}", file.string(), bytes.error()));
  }
  auto decoded = model::Decode(*bytes);
  if (!decoded) return Fail(fmt::format("parse configuration {}: {}", file.string(), decoded.error()));
  return decoded;
}

}  // namespace mirol::app
