#include "app/activity_log.h"

#include "app/version.h"
#include "config/file_ops.h"

namespace mirol::app {

namespace {

std::string versionOrEmpty() {
  auto version = appVersion();
  return version ? *version : std::string();
}

}  // namespace

project::Actor CommandLineActor() { return {"cli", "command line", versionOrEmpty()}; }

project::Actor WindowActor() { return {"window", "Mirol", versionOrEmpty()}; }

std::filesystem::path ActivityFileOf(const config::Store& store) {
  return config::toPath(store.Path()).parent_path() / project::kActivityFileName;
}

mcp::Recorder RecorderOf(project::Activity& activity) {
  return [&activity](const project::Actor& actor, std::string_view tool,
                     const config::Mutation& mutate, const std::function<void()>& saved) {
    return activity.Update(actor, tool, config::Precondition::Latest(), mutate, saved);
  };
}

}  // namespace mirol::app
