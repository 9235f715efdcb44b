#pragma once

#include <boost/json/object.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "config/store.h"
#include "core/result.h"
#include "mcp/args.h"
#include "mcp/caller.h"
#include "mcp/eras.h"
#include "mcp/project_query.h"
#include "mcp/server.h"
#include "model/config.h"
#include "project/activity.h"
#include "status/git_states.h"

namespace mirol::mcp {

// The store operations the tools need. The application's are those of its config::Store;
// tests may put an in-memory catalogue behind them.
struct StoreOps {
  std::function<Result<config::Snapshot>()> snapshot;
  // One update with no expected revision.
  std::function<Result<config::Snapshot>(const config::Mutation&)> update;
  // The current revision alone, without a copy of the document.
  std::function<Result<std::string>()> revision;
};

StoreOps StoreOpsOf(config::Store& store);

// Runs a write tool's update and records it as the actor's change under the tool's name; tells
// saved as soon as the change is in the store, before it is recorded.
using Recorder = std::function<Result<config::Snapshot>(
    const project::Actor& actor, std::string_view tool, const config::Mutation& mutate,
    const std::function<void()>& saved)>;

// The MCP message handler behind POST "/mcp": JSON-RPC 2.0 single messages, the tool catalogue
// of its permission level, the read tools and (with the flags) the write tools. Keeps no state
// between requests; safe to call concurrently.
class ReadOnlyProtocol : public Handler {
 public:
  // store may be null: every tool then fails with "configuration store unavailable".
  // onChange runs after every successful write tool, on the request's thread. recorder, when
  // given, runs the write tools' updates in place of the store's own.
  ReadOnlyProtocol(config::Store* store, bool categories, bool projects,
                   std::function<void()> onChange, Recorder recorder = nullptr);
  ReadOnlyProtocol(std::optional<StoreOps> store, bool categories, bool projects,
                   std::function<void()> onChange, Recorder recorder = nullptr);

  Reply ServeMCP(const std::optional<std::string>& body, const RequestContext& context) override;
  using Handler::ServeMCP;

  // Runs one tool: its structured result, or a failure whose message the agent sees.
  Result<boost::json::object> Call(std::string_view name, const Args& args,
                                   const project::Actor& actor = {"mcp", "", ""});

  // How list_projects ranks a query; without one, a query fails. Set before serving.
  void SetRanker(Ranker ranker) { ranker_ = std::move(ranker); }
  // The git states project_status reads, shared with the window's cards; without them it
  // keeps its own. Set before serving.
  void SetGitStates(std::shared_ptr<status::GitStates> states) { gitStates_ = std::move(states); }

  // One request that passed the envelope checks.
  struct Exchange {
    const boost::json::object& request;
    std::string rawID;  // the id's text as sent, to be echoed
    std::string_view method;
    Era era;
    const RequestContext& context;  // its headers, and the connection it came on
  };

 private:
  Reply serveHandshake(const Exchange& exchange);
  Reply serveStateless(const Exchange& exchange, const RequestContext& context);
  Reply serveCall(const Exchange& exchange);
  Result<boost::json::object> mutateCategory(std::string_view name, const Args& args,
                                             const project::Actor& actor);
  Result<boost::json::object> mutateProject(std::string_view name, const Args& args,
                                            const project::Actor& actor);
  Result<boost::json::object> mutate(
      std::string_view name, const project::Actor& actor,
      const std::function<Result<boost::json::object>(model::Config&)>& tool);
  // The whole project list is the heaviest answer and agents poll it; its written form is kept
  // for as long as the store's revision (which changes with every written change) stays, and
  // while it does a request copies neither the document nor the list. completed: the form of
  // the stateless revision, kept beside the other once asked for.
  std::shared_ptr<const std::string> listProjectsResult(bool completed);

  std::optional<StoreOps> store_;
  std::mutex cacheMu_;
  std::string cachedRevision_;
  std::shared_ptr<const std::string> cachedList_;
  std::shared_ptr<const std::string> cachedCompleted_;
  Ranker ranker_;
  std::once_flag ownGitStates_;
  std::shared_ptr<status::GitStates> gitStates_;
  bool categories_;
  bool projects_;
  std::function<void()> onChange_;
  Recorder recorder_;
  ClientsByProcess clients_;
};

// The project detail object; without the description for the list.
boost::json::object projectDetail(const model::Config& config, const model::Project& project,
                                  bool withDescription = true);

// A category with "id", "name" and "projectCount".
boost::json::object categoryObject(const model::Config& config, const model::Category& category);

// The success tool result: the structured result as indented text and as structured content.
boost::json::object toolResult(boost::json::object structured);

}  // namespace mirol::mcp
