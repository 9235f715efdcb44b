#include "core/log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace mirol::log {
namespace {

spdlog::logger& stderrLogger() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    auto created = std::make_shared<spdlog::logger>(
        "mirol", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    created->set_pattern("%Y/%m/%d %H:%M:%S %v");
    created->set_level(spdlog::level::info);
    created->flush_on(spdlog::level::info);
    return created;
  }();
  return *logger;
}

}  // namespace

void Line(std::string_view message) { stderrLogger().info("{}", message); }

}  // namespace mirol::log
