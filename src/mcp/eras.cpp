/*
 * Decides which protocol revision a JSON-RPC message belongs to, checks requests of the stateless
 * revision, and works out the headers a forwarded message needs. Small lookup helpers turn an
 * absent or wrongly typed member into a null pointer or an empty view, so the public functions can
 * chain them without testing each step. EraOf classifies a request by header, _meta or method;
 * CheckStateless then compares headers with body and returns the first refusal it meets.
 * ForwardHeaders and AgreedVersion start from raw text instead and treat a parse failure as a
 * message that says nothing. No state is kept between calls.
 */
#include "mcp/eras.h"

#include <fmt/format.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "core/text.h"

namespace mirol::mcp {
namespace json = boost::json;

namespace {

constexpr int kHeaderMismatch = -32020;
constexpr int kUnsupportedVersion = -32022;
constexpr int kInvalidParams = -32602;

// Null covers both an absent params and one that is not an object, such as a positional array.
const json::object* paramsOf(const json::object& request) {
  const json::value* params = request.if_contains("params");
  return params ? params->if_object() : nullptr;
}

const json::object* metaOf(const json::object& request) {
  const json::object* params = paramsOf(request);
  const json::value* meta = params ? params->if_contains("_meta") : nullptr;
  return meta ? meta->if_object() : nullptr;
}

// An absent member, a null object and a value of another type all give an empty view. The view
// points into the request's own storage, so the request must outlive it.
std::string_view stringMember(const json::object* object, std::string_view key) {
  const json::value* value = object ? object->if_contains(key) : nullptr;
  return value && value->is_string() ? std::string_view(value->get_string()) : std::string_view();
}

std::string_view methodOf(const json::object& request) { return stringMember(&request, "method"); }

// The member of params that the Mcp-Name header repeats, for the methods that name something.
std::optional<std::string_view> nameKey(std::string_view method) {
  if (method == "tools/call" || method == "prompts/get") return "name";
  if (method == "resources/read") return "uri";
  return std::nullopt;
}

// HTTP allows white space around a field value; the value itself compares exactly.
std::optional<std::string_view> headerValue(const RequestContext& context, std::string_view name) {
  auto value = context.Value(name);
  if (!value) return std::nullopt;
  return TrimSpace(*value);
}

// Every disagreement between headers and body shares this status and code; only the message
// differs.
Refusal mismatch(std::string message) { return {400, kHeaderMismatch, std::move(message), {}}; }

std::optional<Refusal> checkRoutingHeaders(const json::object& request,
                                           const RequestContext& context) {
  // Only presence is tested here. The value is compared in CheckStateless, once checkMeta has
  // shown that _meta holds a version to compare with.
  if (!headerValue(context, "mcp-protocol-version")) {
    return mismatch("Missing MCP-Protocol-Version header");
  }
  const std::string_view method = methodOf(request);
  auto methodHeader = headerValue(context, "mcp-method");
  if (!methodHeader) return mismatch("Missing Mcp-Method header");
  if (*methodHeader != method) return mismatch("Mcp-Method header does not match the request");
  auto key = nameKey(method);
  // Methods that name nothing are done here, so a stray Mcp-Name header on them is ignored.
  if (!key) return std::nullopt;
  auto nameHeader = headerValue(context, "mcp-name");
  if (!nameHeader) return mismatch("Missing Mcp-Name header");
  // When the body lacks the member, the right side is empty, so a header that names something is
  // refused.
  if (*nameHeader != stringMember(paramsOf(request), *key)) {
    return mismatch("Mcp-Name header does not match the request");
  }
  return std::nullopt;
}

std::optional<Refusal> checkMeta(const json::object& request) {
  const json::object* meta = metaOf(request);
  std::string missing;
  // Collects the absent keys before refusing, so a request without _meta gets one message listing
  // both, joined by a comma.
  for (std::string_view key : {kMetaVersion, kMetaCapabilities}) {
    if (meta && meta->contains(key)) continue;
    missing += (missing.empty() ? "" : ", ") + std::string(key);
  }
  if (!missing.empty()) {
    return Refusal{400, kInvalidParams, "Invalid params: missing _meta keys: " + missing, {}};
  }
  // Meta cannot be null here: without it both keys would have been missing and the function would
  // have returned above.
  const json::value& capabilities = meta->at(kMetaCapabilities);
  if (!capabilities.is_object()) {
    return Refusal{400, kInvalidParams, "Invalid params: clientCapabilities must be an object", {}};
  }
  return std::nullopt;
}

}  // namespace

// The comparison is exact, so surrounding white space must be trimmed by the caller.
bool ServedVersion(std::string_view version) {
  return std::find(kServedVersions.begin(), kServedVersions.end(), version) !=
         kServedVersions.end();
}

// Returns one of the constants, never a view into the request, so the result outlives it. A client
// asking for 2026-07-28 here gets 2025-06-18, because that revision has no handshake.
std::string_view NegotiatedVersion(const json::object& request) {
  std::string_view requested = stringMember(paramsOf(request), "protocolVersion");
  if (requested == kNovember2025) return kNovember2025;
  return kJune2025;
}

std::string_view VersionOf(Era era) {
  switch (era) {
    case Era::June2025:
      return kJune2025;
    case Era::November2025:
      return kNovember2025;
    case Era::Stateless2026:
      break;
  }
  // Placed after the switch so that every path returns a value.
  return kStateless2026;
}

Era EraOf(const json::object& request, const RequestContext& context) {
  const std::string_view method = methodOf(request);
  auto header = headerValue(context, "mcp-protocol-version");
  const json::object* meta = metaOf(request);
  // The mere presence of the _meta version key is enough, whatever its value. A request with an
  // unknown version there is thus stateless and gets its refusal from CheckStateless.
  if ((header && *header == kStateless2026) || (meta && meta->contains(kMetaVersion)) ||
      method == "server/discover") {
    return Era::Stateless2026;
  }
  // A header with any other value falls back to the oldest revision, just like a missing one.
  return header && *header == kNovember2025 ? Era::November2025 : Era::June2025;
}

std::optional<Refusal> CheckStateless(const json::object& request, const RequestContext& context) {
  // An empty header list marks a request that did not come over HTTP; it has no headers to
  // compare, so only its body is checked.
  const bool overHTTP = !context.headers.empty();
  if (overHTTP) {
    if (auto refusal = checkRoutingHeaders(request, context)) return refusal;
  }
  if (auto refusal = checkMeta(request)) return refusal;
  // Must follow checkMeta, which guarantees that _meta is an object holding this key; at() would
  // throw without it.
  const json::value& named = metaOf(request)->at(kMetaVersion);
  std::string_view version = named.is_string() ? std::string_view(named.get_string()) : "";
  // The header can be dereferenced because checkRoutingHeaders has already refused a request
  // without it.
  if (overHTTP && *headerValue(context, "mcp-protocol-version") != version) {
    return mismatch("MCP-Protocol-Version header does not match _meta protocolVersion");
  }
  if (version != kStateless2026) {
    // The error data always carries requested as a string: a version sent as the number 7 is
    // reported as the text "7".
    json::object data{
        {"supported", json::array{kStateless2026}},
        {"requested", named.is_string() ? named : json::value(json::serialize(named))}};
    return Refusal{400, kUnsupportedVersion, "Unsupported protocol version", std::move(data)};
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> ForwardHeaders(
    std::string_view message, std::string_view negotiatedVersion) {
  boost::system::error_code ec;
  json::value parsed = json::parse(message, ec);
  const json::object* request = ec ? nullptr : parsed.if_object();
  std::string version(negotiatedVersion);
  std::vector<std::pair<std::string, std::string>> out;
  if (request) {
    // The message's own revision wins over the negotiated one, but only when it is a non-empty
    // string.
    if (auto named = stringMember(metaOf(*request), kMetaVersion); !named.empty()) {
      version = named;
    }
  }
  if (!version.empty()) out.emplace_back("MCP-Protocol-Version", version);
  // Text that does not parse and messages without a method, such as responses, get at most the
  // version header.
  if (!request || methodOf(*request).empty()) return out;
  const std::string_view method = methodOf(*request);
  out.emplace_back("Mcp-Method", method);
  if (auto key = nameKey(method)) {
    // The pairs own copies of their text, which matters because method and this value are views
    // into parsed, which ends with the function.
    out.emplace_back("Mcp-Name", stringMember(paramsOf(*request), *key));
  }
  return out;
}

std::optional<std::string> AgreedVersion(std::string_view answer) {
  boost::system::error_code ec;
  json::value parsed = json::parse(answer, ec);
  if (ec || !parsed.is_object()) return std::nullopt;
  const json::value* result = parsed.get_object().if_contains("result");
  const json::object* fields = result ? result->if_object() : nullptr;
  // serverInfo marks the result as an initialize answer; a protocolVersion in some other result is
  // not taken for an agreement.
  if (!fields || !fields->contains("serverInfo")) return std::nullopt;
  std::string_view version = stringMember(fields, "protocolVersion");
  if (version.empty()) return std::nullopt;
  // Copied into a string because the view points into parsed, which is destroyed on return.
  return std::string(version);
}

}  // namespace mirol::mcp
