/*
 * Exercises the gate that decides on a request before any handler sees it, by plain function calls
 * with no socket opened. A RequestHead and a GuardState go in, and the GuardDecision that comes
 * out either hands the request on or carries a finished reply. Two tables try the host and origin
 * checks alone, and a longer one pins which check wins when several would refuse. The remaining
 * tests compare cross-origin headers and status JSON as exact text. The status is supplied through
 * a callable, so tests that do not look at it pass one returning a default record.
 */
#include "mcp/guard.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace mirol::mcp {
namespace {

TEST(ValidHost, Table) {
  struct Case {
    std::string_view host;
    bool ok;
  } cases[] = {
      {"127.0.0.1:52502", true},    {"localhost:52502", true},
      {"LOCALHOST:52502", true},    {"LocalHost:52502", true},
      {"127.0.0.1:52501", false},   {"127.0.0.1", false},
      {"localhost", false},         {"127.0.0.1:052502", false},
      {"[::1]:52502", false},       {"::1:52502", false},
      {"example.com:52502", false}, {"127.0.0.2:52502", false},
      {"127.0.0.1:", false},        {"", false},
      {"localhost.:52502", false},  {"127.000.0.1:52502", false},
      {"localhost:+52502", false},
  };
  for (const auto& c : cases) EXPECT_EQ(validHost(c.host, 52502), c.ok) << c.host;
}

// Web origins may carry a port from 1 to 65535 and ignore case; 0 and 65536 mark the edges just
// outside. The mirol and tauri origins are matched exactly, so a port, capitals or the numeric
// address make them fail. Nothing may follow the authority, not even a slash, and escapes are not
// decoded: "%6cocalhost" stays refused although %6c is the letter l.
TEST(ValidOrigin, Table) {
  struct Case {
    std::string_view origin;
    bool ok;
  } cases[] = {
      {"http://localhost", true},
      {"http://localhost:1", true},
      {"http://localhost:65535", true},
      {"http://LOCALHOST:3000", true},
      {"https://127.0.0.1", true},
      {"HTTP://127.0.0.1:8080", true},
      {"mirol://localhost", true},
      {"tauri://localhost", true},
      {"http://localhost/", false},
      {"http://localhost:0", false},
      {"http://localhost:65536", false},
      {"http://localhost:", false},
      {"http://localhost:abc", false},
      {"http://example.com", false},
      {"http://127.0.0.2", false},
      {"http://[::1]:3000", false},
      {"http://user@localhost", false},
      {"http://localhost?x", false},
      {"http://localhost#x", false},
      {"http://localhost/path", false},
      {"null", false},
      {"", false},
      {"localhost:3000", false},
      {"ftp://localhost", false},
      {"file://localhost", false},
      {"mirol://localhost:1", false},
      {"mirol://LOCALHOST", false},
      {"mirol://localhost/", false},
      {"tauri://127.0.0.1", false},
      {"http:localhost", false},
      {"http://%6cocalhost", false},
  };
  for (const auto& c : cases) EXPECT_EQ(validOrigin(c.origin), c.ok) << c.origin;
}

// The defaults describe a request that passes, so a row states only what differs from it. Rows use
// designated initializers, which must follow the declaration order of these fields; a new field
// has to be placed with that in mind.
struct GuardCase {
  std::string name;
  std::string_view method = "POST";
  std::string_view target = "/mcp";
  // Header values are lists so that a row can leave a header out (empty) or repeat it. For the
  // host both are refused, even when the two copies are equal and valid.
  std::vector<std::string_view> hosts{"127.0.0.1:52501"};
  std::vector<std::string_view> origins;
  std::vector<std::string_view> versions;
  GuardState state{true, false, 52501};
  unsigned status = 0;  // 0: handed to the protocol handler
  // Left empty, the body is not compared, which suits rows where the status says enough.
  std::string body;
};

// Rows that break two rules at once fix the order of the checks: server state, host, origin, then
// version. For example, host "x:1" with origin "evil" must answer "forbidden host". OPTIONS is
// answered without looking at the version, and a bad version on "/mcp/" gives 404, not 400.
TEST(Guard, RefusalsAndRoutesInOrder) {
  // Either state gives 503. The second one is still running and has its port, so there the
  // stopping flag alone causes the refusal.
  const GuardState stopped{false, false, 0}, stopping{true, true, 52501};
  std::vector<GuardCase> cases = {
      {.name = "post mcp goes to the handler"},
      {.name = "query does not change the path", .target = "/mcp?x=1"},
      {.name = "absolute form", .target = "http://127.0.0.1:52501/mcp"},
      {.name = "absolute form, any case", .target = "HTTP://LocalHost:52501/mcp?x"},
      {.name = "percent-encoded path", .target = "/m%63p"},
      {.name = "absolute and encoded", .target = "http://localhost:52501/%6D%63%70"},
      {.name = "absolute form naming another host",
       .target = "http://evil.com:52501/mcp",
       .status = 403,
       .body = "forbidden host\n"},
      {.name = "absolute form naming another port",
       .target = "http://127.0.0.1:1/mcp",
       .status = 403},
      {.name = "absolute form without a path", .target = "http://127.0.0.1:52501", .status = 404},
      {.name = "malformed escape", .target = "/mcp%2", .status = 404},
      {.name = "encoded slash is no separator", .target = "/mcp%2F", .status = 404},
      {.name = "other scheme", .target = "ftp://127.0.0.1:52501/mcp", .status = 404},
      {.name = "stopped", .state = stopped, .status = 503, .body = "service unavailable\n"},
      {.name = "stopping before host", .hosts = {"evil:1"}, .state = stopping, .status = 503},
      {.name = "other port",
       .hosts = {"127.0.0.1:52502"},
       .status = 403,
       .body = "forbidden host\n"},
      {.name = "no host", .hosts = {}, .status = 403},
      {.name = "two hosts", .hosts = {"127.0.0.1:52501", "127.0.0.1:52501"}, .status = 403},
      {.name = "host before origin",
       .hosts = {"x:1"},
       .origins = {"evil"},
       .status = 403,
       .body = "forbidden host\n"},
      {.name = "bad origin",
       .origins = {"http://evil.com"},
       .status = 403,
       .body = "forbidden origin\n"},
      {.name = "two valid origins",
       .origins = {"http://localhost", "http://localhost"},
       .status = 403,
       .body = "forbidden origin\n"},
      {.name = "origin before version",
       .origins = {"x"},
       .versions = {"1999"},
       .status = 403,
       .body = "forbidden origin\n"},
      {.name = "good version", .versions = {"2025-06-18"}},
      {.name = "handshake revision of late 2025", .versions = {"2025-11-25"}},
      {.name = "stateless revision", .versions = {"2026-07-28"}},
      {.name = "white space around the version", .versions = {" 2026-07-28 "}},
      {.name = "a revision we never served", .versions = {"2026-01-01"}, .status = 400},
      {.name = "other version",
       .versions = {"2025-03-26"},
       .status = 400,
       .body = "unsupported MCP protocol version\n"},
      {.name = "repeated version", .versions = {"2025-06-18", "2025-06-18"}, .status = 400},
      {.name = "options ignores version", .method = "OPTIONS", .versions = {"bad"}, .status = 204},
      {.name = "version only checked on /mcp",
       .method = "GET",
       .target = "/mcp/",
       .versions = {"bad"},
       .status = 404},
      {.name = "options any path", .method = "OPTIONS", .target = "/anything", .status = 204},
      {.name = "get mcp", .method = "GET", .status = 405, .body = "SSE is not implemented\n"},
      {.name = "trailing slash", .target = "/mcp/", .status = 404, .body = "404 page not found\n"},
      {.name = "head health", .method = "HEAD", .target = "/health", .status = 404},
      {.name = "put mcp", .method = "PUT", .status = 404},
      {.name = "post health", .target = "/health", .status = 404},
      // The command route exists only when the application serves its command line, and is
      // guarded like the MCP route.
      {.name = "no command route", .target = "/command", .status = 404},
      {.name = "command route", .target = "/command", .state = {true, false, 52501, true}},
      {.name = "command from a page", .target = "/command", .origins = {"http://evil.example"},
       .state = {true, false, 52501, true}, .status = 403},
      {.name = "get command", .method = "GET", .target = "/command",
       .state = {true, false, 52501, true}, .status = 404},
  };
  // No row sends GET to "/" or "/health", so the contents of this record do not show in any
  // compared reply.
  auto status = [] { return mcp::Status{}; };
  for (const auto& c : cases) {
    RequestHead head{c.method, c.target, c.hosts, c.origins, c.versions};
    GuardDecision d = Guard(head, c.state, status);
    // Accepted requests carry no reply, so they are checked here and leave the loop body before
    // the reply is dereferenced.
    if (c.status == 0) {
      EXPECT_TRUE(d.toHandler) << c.name;
      // The MCP and command routes both set toHandler; toCommands tells them apart.
      EXPECT_EQ(d.toCommands, c.target == "/command") << c.name;
      EXPECT_FALSE(d.reply) << c.name;
      continue;
    }
    // The lines below dereference the reply, hence ASSERT. It ends the whole test, so rows after a
    // missing reply are not tried.
    ASSERT_TRUE(d.reply) << c.name;
    EXPECT_FALSE(d.toHandler) << c.name;
    EXPECT_EQ(d.reply->status, c.status) << c.name;
    if (!c.body.empty()) EXPECT_EQ(d.reply->body, c.body) << c.name;
    // The 204 answers to OPTIONS fall below this limit and are exempt from the content type rule.
    if (c.status >= 400) {
      EXPECT_EQ(d.reply->contentType, "text/plain; charset=utf-8") << c.name;
      EXPECT_TRUE(d.reply->noSniff) << c.name;
    }
  }
}

// The accepted origin is echoed back as sent, and Vary tells caches that the answer depends on it.
TEST(Guard, CrossOriginHeadersOnlyForOneValidOrigin) {
  auto status = [] { return mcp::Status{}; };
  GuardState running{true, false, 52501};
  RequestHead withOrigin{"OPTIONS", "/mcp", {"localhost:52501"}, {"http://localhost:5173"}, {}};
  auto d = Guard(withOrigin, running, status);
  ASSERT_TRUE(d.reply);
  EXPECT_EQ(d.reply->status, 204u);
  EXPECT_EQ(d.reply->body, "");
  using H = std::vector<std::pair<std::string, std::string>>;
  // The pairs are compared as a vector, so the order of the headers counts as well as their text.
  EXPECT_EQ(d.extraHeaders,
            (H{{"Access-Control-Allow-Origin", "http://localhost:5173"},
               {"Vary", "Origin"},
               {"Access-Control-Allow-Methods", "POST, GET, OPTIONS"},
               {"Access-Control-Allow-Headers",
                "Content-Type, Accept, MCP-Protocol-Version, Mcp-Method, Mcp-Name"}}));
  // The fourth member holds the origins; empty means the request came without one, and then no
  // extra header may appear, not even Vary.
  RequestHead noOrigin{"OPTIONS", "/mcp", {"localhost:52501"}, {}, {}};
  EXPECT_TRUE(Guard(noOrigin, running, status).extraHeaders.empty());
}

// The two routes render one record differently. "/health" gives the full form, while "/" drops
// address and error, calls the configuration "config" and has its keys in alphabetical order.
TEST(Guard, StatusRoutes) {
  mcp::Status s;
  s.available = true;
  s.address = "127.0.0.1:52502";
  s.url = "http://127.0.0.1:52502/mcp";
  // Held as a JSON object, so it is nested in the output instead of appearing as a quoted string.
  s.configJson =
      boost::json::parse(
          R"({"mcpServers":{"mirol":{"type":"streamable-http","url":"http://127.0.0.1:52502/mcp"}}})")
          .as_object();
  auto status = [&] { return s; };
  GuardState running{true, false, 52502};
  // The host has to carry the port of the running state, 52502 here; otherwise the guard would
  // answer 403 before reaching the route.
  RequestHead health{"GET", "/health", {"127.0.0.1:52502"}, {}, {}};
  auto d = Guard(health, running, status);
  ASSERT_TRUE(d.reply);
  EXPECT_EQ(d.reply->contentType, "application/json");
  // The final newline belongs to the route: SerializeStatus ends at the closing brace.
  EXPECT_EQ(d.reply->body,
            R"({"name":"MIROL MCP","available":true,"address":"127.0.0.1:52502",)"
            R"("url":"http://127.0.0.1:52502/mcp","configJson":{"mcpServers":{"mirol":)"
            R"({"type":"streamable-http","url":"http://127.0.0.1:52502/mcp"}}},"error":null})"
            "\n");
  RequestHead root{"GET", "/", {"127.0.0.1:52502"}, {}, {}};
  d = Guard(root, running, status);
  ASSERT_TRUE(d.reply);
  EXPECT_EQ(d.reply->body,
            R"({"available":true,"config":{"mcpServers":{"mirol":{"type":"streamable-http",)"
            R"("url":"http://127.0.0.1:52502/mcp"}}},"name":"MIROL MCP",)"
            R"("url":"http://127.0.0.1:52502/mcp"})"
            "\n");
}

// A stopped server keeps the same set of members, with empty strings and an empty object in place
// of values. The error is a string here, where the healthy record has null.
TEST(StatusRecord, StoppedWithError) {
  mcp::Status s;
  s.error = "listen tcp 127.0.0.1:52502: bind: Address already in use";
  EXPECT_EQ(SerializeStatus(s),
            R"({"name":"MIROL MCP","available":false,"address":"","url":"","configJson":{},)"
            R"("error":"listen tcp 127.0.0.1:52502: bind: Address already in use"})");
}

}  // namespace
}  // namespace mirol::mcp
