/*
 * Answers JSON-RPC messages for MCP over a catalogue of projects, categories and editors. ServeMCP
 * checks the body and envelope, packs the request into an Exchange and picks the handshake or the
 * stateless path by era. Both hand tool calls to serveCall, which wraps what Call returns as a
 * reply. The read tools build their answer from a store snapshot, while mutate applies a change
 * and then runs onChange_. Requests may run at the same time, so the written project list they
 * share is touched only under cacheMu_.
 */
#include "mcp/protocol.h"

#include <fmt/format.h>

#include <boost/json/parse.hpp>

#include "core/home_path.h"
#include "mcp/caller.h"
#include "mcp/catalogue.h"
#include "mcp/eras.h"
#include "mcp/json_text.h"
#include "mcp/project_query.h"
#include "mcp/project_status.h"
#include "mcp/tool_schemas.h"
#include "model/json_scanner.h"

namespace mirol::mcp {
namespace json = boost::json;

namespace {

// Replaces Boost.JSON's default depth of 32; a message nested deeper than this is answered as a
// parse error.
constexpr std::size_t kMaxDepth = 1000;
// 3600000 ms is 3600 s, so one hour.
constexpr std::int64_t kToolListTtlMs = 3600000;

// Adds the closing newline, so callers pass the envelope without one. rpcSharedResult does not
// come through here and carries its own.
Reply rpcReply(unsigned status, std::string envelope) {
  envelope += '\n';
  return Reply{status, "application/json", std::move(envelope), false};
}

// rawID is inserted unescaped, so it must already be JSON text: 7, "a", or the word null when no
// id could be read. Null data leaves the member out altogether.
Reply rpcError(unsigned status, std::string_view rawID, int code, std::string_view message,
               const json::value& data = nullptr) {
  // Put together by hand in key order: code, data, message inside, then error, id, jsonrpc
  // outside. A new member has to go in its sorted place to keep that.
  std::string out = fmt::format("{{\"error\":{{\"code\":{},", code);
  if (!data.is_null()) {
    out += "\"data\":";
    WriteSorted(data, {}, out);
    out += ',';
  }
  out += "\"message\":";
  WriteSorted(json::value(message), {}, out);
  out += "},\"id\":";
  out += rawID;
  out += ",\"jsonrpc\":\"2.0\"}";
  return rpcReply(status, std::move(out));
}

Reply rpcResultText(std::string_view rawID, std::string_view result) {
  std::string out;
  // The fixed text is 6 + 26 + 1 = 33 characters and rpcReply adds a newline, so 40 spare bytes
  // avoid a second allocation.
  out.reserve(result.size() + rawID.size() + 40);
  out += "{\"id\":";
  out += rawID;
  out += ",\"jsonrpc\":\"2.0\",\"result\":";
  out += result;
  out += '}';
  return rpcReply(200, std::move(out));
}

// The envelope around a result written once and shared by every request that sends it.
Reply rpcSharedResult(std::string_view rawID, std::shared_ptr<const std::string> result) {
  std::string head;
  head.reserve(rawID.size() + 32);
  head += "{\"id\":";
  head += rawID;
  head += ",\"jsonrpc\":\"2.0\",\"result\":";
  // The shared text is not copied: the reply holds a share of it between this head and the tail.
  // The tail supplies the brace and newline that rpcResultText and rpcReply would add, so both
  // routes send the same shape.
  return Reply{200, "application/json", std::move(head), false, std::move(result), "}\n"};
}

Reply rpcResult(std::string_view rawID, const json::object& result) {
  return rpcResultText(rawID, WriteSorted(result));
}

Reply invalidRequest() { return rpcError(400, "null", -32600, "Invalid Request"); }

// A failed tool is still a JSON-RPC result, marked by isError, so the message reaches the agent as
// content and not as a protocol error.
json::object toolFailure(std::string_view message) {
  return json::object{{"content", json::array{json::object{{"type", "text"}, {"text", message}}}},
                      {"isError", true}};
}

// A stateless result says it is complete: the revision's other kind asks the client for input.
json::object completed(json::object result) {
  result["resultType"] = "complete";
  return result;
}

// The same for a result object already written; its members need not be in order.
std::string completedText(std::string_view text) {
  // Splices the member in after the opening brace without parsing: {"a":1} becomes
  // {"resultType":"complete","a":1}, and {} becomes {"resultType":"complete"} with no stray comma.
  // Text that does not start an object is returned unchanged.
  if (text.size() < 2 || text.front() != '{') return std::string(text);
  std::string_view rest = text.substr(1);
  return fmt::format("{{\"resultType\":\"complete\"{}{}", rest.front() == '}' ? "" : ",", rest);
}

json::object serverInfo() {
  return json::object{{"name", "MIROL MCP"}, {"version", MIROL_VERSION}};
}

// A list the client may keep: the catalogue of tools changes only with the program.
json::object cacheable(json::object result) {
  result["ttlMs"] = kToolListTtlMs;
  result["cacheScope"] = "public";
  return result;
}

// Used for the discovery and tool list answers; tool call results get completed() alone and so
// carry no _meta.
json::object stamped(json::object result) {
  result["_meta"] = json::object{{kMetaServerInfo, serverInfo()}};
  return completed(std::move(result));
}

json::object capabilities() {
  return json::object{{"tools", json::object{{"listChanged", false}}}};
}

json::value editorObject(const model::Editor& editor) {
  json::array args;
  for (const auto& a : editor.Args) args.emplace_back(a);
  return json::object{{"args", std::move(args)},
                      {"command", editor.Command},
                      {"id", editor.ID},
                      {"name", editor.Name}};
}

}  // namespace

json::object categoryObject(const model::Config& config, const model::Category& category) {
  std::int64_t count = 0;
  // Walks all projects for one category, so listing the categories costs categories times
  // projects. Projects without a category are counted nowhere.
  for (const auto& p : config.Projects) {
    if (p.CategoryID && *p.CategoryID == category.ID) ++count;
  }
  return json::object{{"id", category.ID}, {"name", category.Name}, {"projectCount", count}};
}

// A null store becomes an empty optional, which Call and mutate test before they touch it.
ReadOnlyProtocol::ReadOnlyProtocol(config::Store* store, bool categories, bool projects,
                                   std::function<void()> onChange, Recorder recorder)
    : ReadOnlyProtocol(store ? std::optional<StoreOps>(StoreOpsOf(*store)) : std::nullopt,
                       categories, projects, std::move(onChange), std::move(recorder)) {}

ReadOnlyProtocol::ReadOnlyProtocol(std::optional<StoreOps> store, bool categories, bool projects,
                                   std::function<void()> onChange, Recorder recorder)
    : store_(std::move(store)),
      categories_(categories),
      projects_(projects),
      onChange_(std::move(onChange)),
      recorder_(std::move(recorder)) {}

json::object projectDetail(const model::Config& config, const model::Project& project,
                           bool withDescription) {
  // Stays in place both for a project without a category and for one whose CategoryID matches no
  // category in the configuration.
  json::object category{{"id", nullptr}, {"name", "未分类"}};  // written sorted
  if (project.CategoryID) {
    for (const auto& c : config.Categories) {
      if (c.ID == *project.CategoryID) {
        category = json::object{{"id", c.ID}, {"name", c.Name}};
        break;
      }
    }
  }
  json::value editor = nullptr;
  // The project's own editor is tried first, then the default. An EditorID that matches no editor
  // leaves the value null, so the default still gets its turn; if neither matches, the member is
  // written as null.
  for (const auto* id : {&project.EditorID, &config.DefaultEditorID}) {
    if (!*id || !editor.is_null()) continue;
    for (const auto& e : config.Editors) {
      if (e.ID == **id) {
        editor = editorObject(e);
        break;
      }
    }
  }
  json::array commands;
  commands.reserve(project.Presets.size());
  for (const auto& preset : project.Presets) {
    commands.emplace_back(json::object{{"command", preset.Command}, {"name", preset.Name}});
  }
  // Members in key order, so that writing them needs no sorting.
  json::object out(7);
  out.emplace("category", std::move(category));
  out.emplace("commands", std::move(commands));
  if (withDescription) out.emplace("description", project.Description);
  out.emplace("editor", std::move(editor));
  out.emplace("id", project.ID);
  out.emplace("name", project.Title);
  out.emplace("path", ExpandHome(project.Path));
  return out;
}

json::object toolResult(json::object structured) {
  // The text has to be written before structured is moved into the result below.
  std::string text = WriteSorted(structured, WriteOptions{true, false});
  return json::object{
      {"content", json::array{json::object{{"text", std::move(text)}, {"type", "text"}}}},
      {"isError", false},
      {"structuredContent", std::move(structured)}};
}

// The checks run from the outside in: size, JSON syntax, envelope, then era. Failures before the
// id is known to be usable are answered with a null id, and no tool runs until all of them have
// passed.
Reply ReadOnlyProtocol::ServeMCP(const std::optional<std::string>& body,
                                 const RequestContext& context) {
  if (!body || body->size() > kMaxBodyBytes) {
    return PlainError(400, "request body too large or unreadable");
  }
  // JSON allows an unpaired surrogate escape, which no UTF-8 text can hold: it becomes U+FFFD,
  // as the configuration decoder does.
  std::string repaired;
  // A view of either the body or the repaired copy. The copy is declared outside the branch
  // because the id is cut from this text again after parsing.
  std::string_view text = *body;
  if (!model::json::ValidSurrogates(text)) {
    repaired = ReplaceLoneSurrogates(text);
    text = repaired;
  }
  json::parse_options options;
  options.max_depth = kMaxDepth;
  boost::system::error_code ec;
  json::value message = json::parse(text, ec, {}, options);
  if (ec) return rpcError(400, "null", -32700, "Parse error");
  if (!message.is_object()) return invalidRequest();
  const json::object& request = message.get_object();

  // A missing jsonrpc member is let through; one that is present must be the string "2.0".
  if (const auto* version = request.if_contains("jsonrpc");
      version && !(version->is_string() && version->get_string() == "2.0")) {
    return invalidRequest();
  }
  const json::value* id = request.if_contains("id");
  if (id && !(id->is_string() || id->is_number() || id->is_null())) return invalidRequest();
  const json::value* method = request.if_contains("method");
  // An id without a method but with exactly one of result and error is a client's response. It is
  // acknowledged with no body, and must be caught before the method check, which would refuse it.
  if (id && !method && (request.contains("result") != request.contains("error"))) {
    return Reply{202, "", "", false};
  }
  if (!method || !method->is_string() || method->get_string().empty()) return invalidRequest();
  // Without an id the message is a notification: it gets an empty 202 and is not run, whatever its
  // method, tools/call included. An id of null is present and so does get an answer.
  if (!id) return Reply{202, "", "", false};

  // The id is cut from the text, not rewritten from the parsed value, so a number keeps the
  // spelling the client used. The exchange refers to message and context and must not outlive this
  // call.
  const Exchange exchange{request, EscapeRawHTML(RawMember(text, "id").value_or("null")),
                          method->get_string(), EraOf(request, context), context};
  if (exchange.era == Era::Stateless2026) return serveStateless(exchange, context);
  return serveHandshake(exchange);
}

namespace {

// The activity journal names the agent by what its initialize said, for the connection's
// later calls and, when its changes are recorded, for the other connections of its process.
void rememberClient(const ReadOnlyProtocol::Exchange& exchange, ClientsByProcess* byProcess) {
  const auto* params = exchange.request.if_contains("params");
  if (params == nullptr || !exchange.context.session) return;
  const json::object* p = params->if_object();
  // Params that are not an object count as naming no client, and whatever was remembered before
  // stays.
  auto client = ClientOf(p ? p->if_contains("clientInfo") : nullptr);
  if (!client) return;
  // Passed as a copy, because the same client may be moved into byProcess below.
  exchange.context.session->SetClient(*client);
  if (byProcess == nullptr) return;
  if (auto process = exchange.context.session->PeerProcess()) {
    byProcess->Remember(*process, std::move(*client));
  }
}

}  // namespace

Reply ReadOnlyProtocol::serveHandshake(const Exchange& exchange) {
  const std::string_view name = exchange.method;
  const Level level = LevelOf(categories_, projects_);
  if (name == "ping") return rpcResult(exchange.rawID, json::object{});
  if (name == "initialize") {
    // Clients are kept by process only when there is a recorder to name them to; the session
    // learns its client either way.
    rememberClient(exchange, recorder_ ? &clients_ : nullptr);
    return rpcResult(exchange.rawID,
                     json::object{{"protocolVersion", NegotiatedVersion(exchange.request)},
                                  {"capabilities", capabilities()},
                                  {"serverInfo", serverInfo()},
                                  {"instructions", Instructions(level)}});
  }
  if (name == "tools/list") {
    const json::array& tools = exchange.era == Era::June2025 ? Tools(level) : DescribedTools(level);
    return rpcResult(exchange.rawID, json::object{{"tools", tools}});
  }
  // Unknown methods are reported with HTTP status 200 here, but with 404 on the stateless path.
  if (name != "tools/call") return rpcError(200, exchange.rawID, -32601, "Method not found");
  return serveCall(exchange);
}

Reply ReadOnlyProtocol::serveStateless(const Exchange& exchange, const RequestContext& context) {
  // Runs before the method is looked at, so a refused request gets the refusal even if its method
  // is unknown too.
  if (auto refusal = CheckStateless(exchange.request, context)) {
    return rpcError(refusal->status, exchange.rawID, refusal->code, refusal->message,
                    refusal->data);
  }
  const std::string_view name = exchange.method;
  const Level level = LevelOf(categories_, projects_);
  if (name == "server/discover") {
    return rpcResult(
        exchange.rawID,
        stamped(cacheable(json::object{{"supportedVersions", json::array{kStateless2026}},
                                       {"capabilities", capabilities()},
                                       {"instructions", Instructions(level)}})));
  }
  if (name == "tools/list") {
    return rpcResult(exchange.rawID,
                     stamped(cacheable(json::object{{"tools", DescribedTools(level)}})));
  }
  if (name != "tools/call") return rpcError(404, exchange.rawID, -32601, "Method not found");
  return serveCall(exchange);
}

Reply ReadOnlyProtocol::serveCall(const Exchange& exchange) {
  const bool stateless = exchange.era == Era::Stateless2026;
  // Each result of a tool call leaves through here or through the shared list below; both must
  // mark a stateless result as complete.
  auto answer = [&](json::object result) {
    return rpcResult(exchange.rawID, stateless ? completed(std::move(result)) : std::move(result));
  };
  const json::value* params = exchange.request.if_contains("params");
  if (!params) return rpcError(200, exchange.rawID, -32602, "Missing params");
  const json::object* fields = params->if_object();
  const json::value* toolName = fields ? fields->if_contains("name") : nullptr;
  const json::value* arguments = fields ? fields->if_contains("arguments") : nullptr;
  if (!toolName || !toolName->is_string()) {
    return rpcError(200, exchange.rawID, -32602, "Invalid params");
  }
  if (arguments && !arguments->is_object() && !arguments->is_null()) {
    // The newer revisions let the agent read and correct bad arguments, as any tool failure.
    if (exchange.era == Era::June2025) {
      return rpcError(200, exchange.rawID, -32602, "Invalid params");
    }
    return answer(toolFailure("Invalid arguments: arguments must be an object"));
  }
  // Absent and null arguments both stand for an empty set, so the tools need not tell them apart.
  static const Args kNoArguments;
  const Args& args = arguments && arguments->is_object() ? arguments->get_object() : kNoArguments;
  // Only the plain list is kept in written form; a query goes to Call. A null text also falls
  // through to Call, which takes its own snapshot and reports the error if that fails.
  if (toolName->get_string() == "list_projects" && store_ && !IsProjectQuery(args)) {
    if (auto text = listProjectsResult(stateless)) return rpcSharedResult(exchange.rawID, text);
  }
  auto outcome =
      Call(toolName->get_string(), args, ActorOf(exchange.context, exchange.request, &clients_));
  return answer(outcome ? toolResult(std::move(*outcome)) : toolFailure(outcome.error().Message()));
}

Result<json::object> ReadOnlyProtocol::Call(std::string_view name, const Args& args,
                                            const project::Actor& actor) {
  // With its flag off, a write tool falls through to the name check below and is reported as
  // unknown, just like a misspelt name.
  if (projects_ &&
      (name == "create_project" || name == "update_project" || name == "delete_project")) {
    return mutateProject(name, args, actor);
  }
  if (categories_ && (name == "create_category" || name == "update_category" ||
                      name == "delete_category" || name == "move_project_to_category")) {
    return mutateCategory(name, args, actor);
  }
  if (!store_) return Fail("configuration store unavailable");
  // Refuses unknown names before a snapshot is taken. The last block of this method answers
  // list_editors without testing the name, so a tool added here also needs its own branch above
  // that block, or it would return the editors.
  if (name != "list_projects" && name != "get_project" && name != "list_categories" &&
      name != "list_editors" && name != "project_status") {
    return Fail(fmt::format("Unknown tool: {}", name));
  }
  auto snapshot = TRY(store_->snapshot());
  const model::Config& config = snapshot.Config;

  if (name == "list_projects") {
    if (IsProjectQuery(args)) return QueryProjects(config, args, ranker_);
    json::array projects;
    projects.reserve(config.Projects.size());
    for (const auto& p : config.Projects) projects.emplace_back(projectDetail(config, p, false));
    return json::object{{"projects", std::move(projects)}};
  }
  if (name == "get_project") {
    auto index = selectProject(config, args);
    if (!index) return Fail("Project not found");
    return projectDetail(config, config.Projects[*index]);
  }
  if (name == "project_status") {
    // Concurrent first calls create one shared object between them; states given through
    // SetGitStates are left in place.
    std::call_once(ownGitStates_, [this] {
      if (!gitStates_) gitStates_ = std::make_shared<status::GitStates>();
    });
    return ProjectStatus(config, args, *gitStates_);
  }
  if (name == "list_categories") {
    json::array categories;
    for (const auto& c : config.Categories) categories.emplace_back(categoryObject(config, c));
    return json::object{{"categories", std::move(categories)}};
  }
  json::array editors;
  for (const auto& e : config.Editors) {
    json::object editor = editorObject(e).as_object();
    editor["isDefault"] = config.DefaultEditorID.has_value() && *config.DefaultEditorID == e.ID;
    editors.emplace_back(std::move(editor));
  }
  return json::object{{"editors", std::move(editors)}};
}

// Looks for a kept text twice, first by revision alone and then by the snapshot's revision, and
// builds a new one only if both miss. Null means the store failed.
std::shared_ptr<const std::string> ReadOnlyProtocol::listProjectsResult(bool completed) {
  // The caller must hold cacheMu_. The stateless form is derived from cachedList_ on first demand,
  // so an unchanged revision pays for it once.
  auto kept = [&](const std::string& revision) -> std::shared_ptr<const std::string> {
    if (!cachedList_ || cachedRevision_ != revision) return nullptr;
    if (!completed) return cachedList_;
    if (!cachedCompleted_) {
      cachedCompleted_ = std::make_shared<const std::string>(completedText(*cachedList_));
    }
    return cachedCompleted_;
  };
  // Without a revision operation each request takes a snapshot, but an unchanged list is still not
  // written again.
  if (store_->revision) {
    auto revision = store_->revision();
    if (!revision) return nullptr;  // the ordinary path reports the failure
    std::lock_guard lock(cacheMu_);
    if (auto text = kept(*revision)) return text;
  }
  auto snapshot = store_->snapshot();
  if (!snapshot) return nullptr;
  {
    // The revision may have moved since the first look, or another request may have filled the
    // cache while this one was reading the store.
    std::lock_guard lock(cacheMu_);
    if (auto text = kept(snapshot->Revision)) return text;
  }
  const model::Config& config = snapshot->Config;
  json::array projects;
  projects.reserve(config.Projects.size());
  for (const auto& p : config.Projects) projects.emplace_back(projectDetail(config, p, false));
  // Built outside the lock so that other requests are not held up. Two may build the same list at
  // once, and the later one simply replaces the earlier.
  auto text = std::make_shared<const std::string>(
      WriteSorted(toolResult(json::object{{"projects", std::move(projects)}})));
  // If a slower request stores revision A after another stored B, the next request asking for B
  // finds a mismatch and rebuilds, so the overlap costs time but not correctness.
  std::lock_guard lock(cacheMu_);
  cachedRevision_ = snapshot->Revision;
  cachedList_ = std::move(text);
  // Derived from the list just replaced; left in place, it would go out to stateless clients under
  // the new revision.
  cachedCompleted_ = nullptr;
  // The lock is still held, so this hits and returns the text just built, in the form asked for.
  return kept(cachedRevision_);
}

// Runs one write tool inside a store update and hands back what the tool produced. On failure the
// result is dropped and the error is returned instead.
Result<json::object> ReadOnlyProtocol::mutate(
    std::string_view name, const project::Actor& actor,
    const std::function<Result<json::object>(model::Config&)>& tool) {
  if (!store_) return Fail("configuration store unavailable");
  json::object result;
  // A tool that fails leaves through TRY before result is set. The lambda refers to locals of this
  // call, so it must run before the update returns and not be kept.
  const config::Mutation mutation = [&](model::Config& config) -> mirol::Status {
    auto outcome = TRY(tool(config));
    result = std::move(outcome);
    return {};
  };
  // The window hears of the change once it is in the store, not after its activity entry too.
  bool told = false;
  const std::function<void()> saved = [&] {
    told = true;
    if (onChange_) onChange_();
  };
  auto updated = recorder_ ? recorder_(actor, name, mutation, saved) : store_->update(mutation);
  if (!updated) return Fail(updated.error());
  // Covers the plain store update, which knows nothing of saved, and a recorder that did not call
  // it; told prevents a second notice.
  if (!told && onChange_) onChange_();
  return result;
}

}  // namespace mirol::mcp
