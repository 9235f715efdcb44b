#pragma once

// The desktop service with a fake window and a fake MCP server, on a data directory of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/table.h"
#include "app/prototype_service.h"

namespace mirol::app {

namespace fs = std::filesystem;

class FakeDesktop : public Desktop {
 public:
  void Emit(std::string_view name, std::string dataJson) override {
    std::lock_guard lock(mu);
    events.emplace_back(std::string(name) + " " + dataJson);
  }
  Result<std::vector<std::string>> OpenDialog(const shell::DialogOptions& options) override {
    lastOptions = options;
    return chosen;
  }
  Result<std::string> SaveDialog(const shell::DialogOptions&) override { return std::string(); }
  void SetBackground(shell::Color color) override { background = color; }

  std::vector<std::string> taken() {
    std::lock_guard lock(mu);
    return std::exchange(events, {});
  }

  std::mutex mu;
  std::vector<std::string> events;
  std::vector<std::string> chosen;
  shell::DialogOptions lastOptions;
  shell::Color background;
};

class FakeMcp : public McpController {
 public:
  mirol::Status Start() override {
    ++starts;
    running = true;
    return {};
  }
  mcp::Status Status() override {
    mcp::Status status;
    status.available = running;
    status.heldPort = heldPort;
    return status;
  }
  mirol::Status Stop(std::chrono::steady_clock::time_point) override {
    ++stops;
    running = false;
    if (onStop) onStop();
    if (!stopError.empty()) return Fail(stopError);
    return {};
  }
  std::function<void()> onStop;
  std::string stopError;
  int starts = 0;
  int stops = 0;
  bool running = false;
  std::optional<mcp::Status::HeldPort> heldPort;
};

const char* const kUpdated = "mirol-config-updated null";

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mirol-service-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    auto mcpFake = std::make_unique<FakeMcp>();
    mcpServer = mcpFake.get();
    PrototypeService::Options options;
    options.mcp = std::move(mcpFake);
    auto built = PrototypeService::NewAt((root / "data" / "config.json").string(),
                                         (root / "data").string(), false, std::move(options));
    ASSERT_TRUE(built) << built.error().Err.Message();
    service = std::move(*built);
    service->AttachDesktop(&desktop);
  }
  void TearDown() override {
    if (service) (void)service->close();
    service.reset();
    fs::remove_all(root);
  }

  Result<std::string> call(std::string method, std::vector<std::string> args = {}) {
    return Dispatch(*service, shell::Call{std::move(method), std::move(args)});
  }

  std::string revision() { return service->Config().LoadConfig()->Revision; }

  std::string folder(const std::string& name) {
    fs::create_directories(root / name);
    return (root / name).string();
  }

  std::string projectJson(const std::string& id, const std::string& path) {
    return R"({"id":")" + id + R"(","title":")" + id + R"(","path":")" + path + R"(","extra":1})";
  }

  fs::path root;
  FakeDesktop desktop;
  FakeMcp* mcpServer = nullptr;
  std::unique_ptr<PrototypeService> service;
};

}  // namespace mirol::app
