/*
 * Gives each test its own temporary root with an app folder and a feed server, and a configuration
 * that points the engine at both. A test changes config as it needs and then passes it to
 * Engine::New together with recorder(); serveRelease has to run before a Check can find a release.
 * Published events gather in one list that the mutex guards.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/json.hpp>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "update/engine.h"
#include "update/signing.h"
#include "update/test_server.h"

namespace mirol::update::testing {

// A local feed server, an executable's folder in a temporary directory and the events the
// engine publishes.
class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters in place, so it needs this writable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / "mirol-engine-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    std::filesystem::create_directory(root / "app");
    config.FeedUrl = server.Url("/updates/stable.json");
    config.PublicKey = devPublicPem();
    config.CurrentVersion = "1.4.2";
    config.Executable = root / "app" / "mirol";
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // The callback keeps a pointer to the fixture, so an engine holding it must be gone before the
  // fixture is. It locks because a test may run a download on another thread.
  EmitFn recorder() {
    return [this](std::string_view name, std::string data) {
      std::lock_guard lock(mu);
      events.emplace_back(std::string(name), std::move(data));
    };
  }
  std::vector<std::pair<std::string, std::string>> takeEvents() {
    std::lock_guard lock(mu);
    // Emptying the list lets a test drop the events of earlier steps and look only at later ones.
    return std::exchange(events, {});
  }
  std::vector<std::string> eventNames() {
    std::vector<std::string> names;
    for (auto& [name, data] : takeEvents()) names.push_back(name);
    return names;
  }

  // Serves a feed offering version 1.5.0 with the artifact at /dl/<fileName>; fields are the
  // artifact object's verification keys.
  void serveRelease(const std::string& artifact, boost::json::object fields,
                    const std::string& fileName = "mirol", Reply reply = {}) {
    fields["url"] = "/dl/" + fileName;
    fields["size"] = static_cast<std::int64_t>(artifact.size());
    boost::json::object feed{
        {"version", "1.5.0"}, {"name", "Spring"}, {"artifacts", boost::json::array{fields}}};
    server.Serve("/updates/stable.json", Reply{200, boost::json::serialize(feed)});
    reply.body = artifact;
    server.Serve("/dl/" + fileName, reply);
  }

  // The signature covers the raw digest bytes, neither the artifact nor the digest's base64 text.
  static boost::json::object signedSha256(const std::string& artifact) {
    Bytes digest = sha256(artifact);
    return {{"digestAlgo", "sha256"},
            {"digest", EncodeBase64(digest)},
            {"signatureAlgo", "ed25519"},
            {"signature", EncodeBase64(sign(digest))}};
  }

  // The staging folders beside the executable.
  std::vector<std::filesystem::path> stagingDirs() {
    std::vector<std::filesystem::path> dirs;
    for (const auto& e : std::filesystem::directory_iterator(root / "app")) {
      if (e.path().filename().string().starts_with("mirol-update-")) dirs.push_back(e.path());
    }
    return dirs;
  }

  TestServer server;
  std::filesystem::path root;
  EngineConfig config;
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> events;
};

}  // namespace mirol::update::testing
