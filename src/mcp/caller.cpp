#include "mcp/caller.h"

#include <boost/json.hpp>

#include "core/text.h"

namespace mirol::mcp {

namespace json = boost::json;

namespace {

constexpr char kMetaClientInfo[] = "io.modelcontextprotocol/clientInfo";
// Client names are shown in the window; a longer one is cut rather than refused (in bytes).
constexpr std::size_t kLongestName = 200;

std::string textMember(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr || !v->is_string()) return {};
  std::string text(TrimSpace(v->get_string()));
  if (text.size() > kLongestName) {
    // Cut before a character, never inside one: the journal holds UTF-8 only.
    std::size_t cut = kLongestName;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

// The forwarded header is believed only as far as the connection is: the server has already
// refused peers of other users, and an agent could name itself anything in its initialize
// anyway, so the header claims nothing a client could not claim itself.
std::optional<Session::Client> forwardedClient(const RequestContext& context) {
  auto value = context.Value(kForwardedClientHeader);
  if (!value) return std::nullopt;
  boost::system::error_code ec;
  json::value parsed = json::parse(*value, ec);
  if (ec) return std::nullopt;
  return ClientOf(&parsed);
}

}  // namespace

std::optional<Session::Client> ClientOf(const json::value* info) {
  const json::object* o = info ? info->if_object() : nullptr;
  if (o == nullptr) return std::nullopt;
  Session::Client client{textMember(*o, "name"), textMember(*o, "version")};
  if (client.name.empty()) return std::nullopt;
  return client;
}

std::optional<Session::Client> MetaClientOf(const json::object& request) {
  const json::value* params = request.if_contains("params");
  const json::object* p = params ? params->if_object() : nullptr;
  const json::value* meta = p ? p->if_contains("_meta") : nullptr;
  const json::object* m = meta ? meta->if_object() : nullptr;
  return m ? ClientOf(m->if_contains(kMetaClientInfo)) : std::nullopt;
}

std::string ForwardedClientValue(const Session::Client& client) {
  return AsciiJson(
      json::serialize(json::object{{"name", client.name}, {"version", client.version}}));
}

void ClientsByProcess::Remember(const ProcessInfo& process, Session::Client client) {
  std::lock_guard lock(mu_);
  std::erase_if(known_, [&](const Known& k) { return k.process.pid == process.pid; });
  known_.push_back(Known{process, std::move(client)});
  if (known_.size() > kKept) known_.pop_front();
}

std::optional<Session::Client> ClientsByProcess::Find(const ProcessInfo& process) const {
  std::lock_guard lock(mu_);
  for (const Known& k : known_) {
    if (k.process.pid == process.pid && k.process.name == process.name) return k.client;
  }
  return std::nullopt;
}

project::Actor ActorOf(const RequestContext& context, const json::object& request,
                       const ClientsByProcess* known) {
  std::optional<Session::Client> client = MetaClientOf(request);
  if (!client) client = forwardedClient(context);
  if (!client && context.session) client = context.session->ClientInfo();
  if (client) return project::Actor{"mcp", client->name, client->version};
  // Otherwise the process tells: finding it walks the process table, which is done only now,
  // for a change that is recorded.
  if (context.session) {
    if (auto process = context.session->PeerProcess(); process) {
      if (known) client = known->Find(*process);
      if (client) return project::Actor{"mcp", client->name, client->version};
      if (!process->name.empty()) return project::Actor{"mcp", process->name, ""};
    }
  }
  return project::Actor{"mcp", "", ""};
}

}  // namespace mirol::mcp
