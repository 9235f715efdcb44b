#include "update/engine.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <iterator>
#include <tuple>

#include "update/archive_builder.h"
#include "update/engine_fixture.h"
#include "read_stream.h"

namespace mirol::update {
namespace {
namespace fs = std::filesystem;
using testing::EngineFixture;
using testing::Reply;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ReadStream(in);
}

using EngineTest = EngineFixture;

TEST_F(EngineTest, ChecksDownloadsVerifiesAndStages) {
  std::string artifact(200 * 1024, 'm');
  serveRelease(artifact, signedSha256(artifact));
  auto engine = *Engine::New(config, recorder());
  auto found = engine->Check(Context{});
  ASSERT_TRUE(found && *found) << (found ? "" : found.error().Message());
  EXPECT_EQ(engine->State(), "available");
  ASSERT_TRUE(engine->DownloadAndInstall(Context{}));
  EXPECT_EQ(engine->State(), "ready");

  fs::path payload = engine->StagedPayload();
  EXPECT_EQ(payload.filename(), "mirol");
  EXPECT_EQ(readFile(payload), artifact);
  ASSERT_EQ(stagingDirs().size(), 1u);
  EXPECT_EQ(payload.parent_path(), stagingDirs()[0]);
  EXPECT_EQ(fs::status(payload.parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(server.LastHeader("/dl/mirol", "Accept"), "application/octet-stream");

  auto recorded = takeEvents();
  std::vector<std::string> names;
  for (auto& [name, data] : recorded) {
    if (names.empty() || names.back() != name) names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{kEventCheckStarted, kEventUpdateAvailable,
                                             kEventDownloadStarted, kEventDownloadProgress,
                                             kEventDownloadComplete, kEventVerifying,
                                             kEventInstalling, kEventUpdateReady}));
  EXPECT_EQ(recorded[0].second, "null");
  auto available = boost::json::parse(recorded[1].second).as_object();
  EXPECT_EQ(available["provider"].as_string(), "endpoint");
  EXPECT_EQ(available["artifact"].as_object()["platform"].as_string(), "linux");
  auto last = std::find_if(recorded.rbegin(), recorded.rend(),
                           [](auto& e) { return e.first == kEventDownloadProgress; });
  auto progress = boost::json::parse(last->second).as_object();
  EXPECT_EQ(progress["written"].as_int64(), static_cast<std::int64_t>(artifact.size()));
  EXPECT_EQ(progress["total"].as_int64(), static_cast<std::int64_t>(artifact.size()));
  EXPECT_TRUE(progress["rate"].is_double());
  EXPECT_EQ(progress["provider"].as_string(), "endpoint");

  // A second download replaces the first staging folder.
  fs::path first = stagingDirs()[0];
  ASSERT_TRUE(engine->DownloadAndInstall(Context{}));
  ASSERT_EQ(stagingDirs().size(), 1u);
  EXPECT_NE(stagingDirs()[0], first);
}

// The feed is asked for this build's architecture in the feed's own words, and an artifact
// named the way this machine names its architecture is the one chosen.
TEST_F(EngineTest, AsksTheFeedForTheBuildsArchitecture) {
  EXPECT_EQ(EngineConfig{}.Arch, HostArch());
  utsname machine{};
  ASSERT_EQ(::uname(&machine), 0);
  const std::string artifact(1024, 'm');
  boost::json::object fields = signedSha256(artifact);
  fields["platform"] = "linux";
  fields["arch"] = machine.machine;
  serveRelease(artifact, fields);
  auto engine = *Engine::New(config, recorder());
  auto found = engine->Check(Context{});
  ASSERT_TRUE(found && *found) << (found ? "no release for " + HostArch() + " on " + machine.machine
                                         : found.error().Message());
  EXPECT_NE(server.LastHeader("/updates/stable.json", "target").find("arch=" + HostArch() + "&"),
            std::string::npos)
      << server.LastHeader("/updates/stable.json", "target");
}

TEST_F(EngineTest, VerificationFailuresLeaveNoStaging) {
  const std::string artifact = "the new build";
  Bytes digest = testing::sha256(artifact);
  struct Case {
    const char* what;
    boost::json::object fields;
    std::string error;
    const char* stage;
  };
  for (const Case& c : std::vector<Case>{
           {"no signature",
            {{"digest", EncodeBase64(digest)}},
            "updater: a public key is configured, so the release must carry a signature",
            "verify"},
           {"signature over the file",
            {{"digest", EncodeBase64(digest)},
             {"signatureAlgo", "ed25519"},
             {"signature", EncodeBase64(testing::sign(testing::bytesOf(artifact)))}},
            "updater: ed25519 signature did not verify",
            "verify"},
           {"digest mismatch",
            {{"digest", EncodeBase64(testing::sha256("other"))},
             {"signatureAlgo", "ed25519"},
             {"signature", EncodeBase64(testing::sign(digest))}},
            "updater: digest mismatch",
            "verify"},
           {"p256 against an Ed25519 key",
            {{"signatureAlgo", "ecdsa-p256"}, {"signature", EncodeBase64(Bytes(64, 1))}},
            "updater: ecdsa-p256 signature did not verify: public key is not a P-256 ECDSA key",
            "verify"},
           {"unknown signature algorithm",
            {{"signatureAlgo", "rsa"}, {"signature", EncodeBase64(testing::sign(digest))}},
            "updater: unsupported signature algorithm \"rsa\"",
            "verify"},
           {"unknown digest algorithm",
            {{"digestAlgo", "md5"},
             {"signatureAlgo", "ed25519"},
             {"signature", EncodeBase64(testing::sign(digest))}},
            "updater: unknown digest algorithm \"md5\"",
            "download"},
       }) {
    serveRelease(artifact, c.fields);
    auto engine = *Engine::New(config, recorder());
    ASSERT_TRUE(engine->Check(Context{})) << c.what;
    takeEvents();
    auto done = engine->DownloadAndInstall(Context{});
    ASSERT_FALSE(done) << c.what;
    EXPECT_EQ(done.error().Message(), c.error) << c.what;
    EXPECT_EQ(engine->State(), "error");
    EXPECT_TRUE(stagingDirs().empty()) << c.what;
    auto recorded = takeEvents();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back().first, kEventError);
    EXPECT_EQ(recorded.back().second,
              boost::json::serialize(boost::json::object{
                  {"stage", c.stage}, {"message", c.error}, {"provider", "endpoint"}}))
        << c.what;
  }
}

// A key that does not have the embedded key's form stops the engine's creation; its full
// parse waits for the first download.
TEST_F(EngineTest, AMalformedKeyFailsCreation) {
  std::string pem = testing::devPublicPem();
  std::string body = pem.substr(pem.find('\n') + 1);
  body = body.substr(0, body.find('-'));
  auto withBody = [](const std::string& text) {
    return "-----BEGIN PUBLIC KEY-----\n" + text + "-----END PUBLIC KEY-----\n";
  };
  // SubjectPublicKeyInfo bytes: X25519's identifier, and Ed25519's with a 31-byte key.
  auto info = [](std::uint8_t size, std::uint8_t oid, std::size_t keyBytes) {
    Bytes der{0x30, static_cast<std::uint8_t>(size + 10), 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, oid,
              0x03, static_cast<std::uint8_t>(size + 1),  0x00};
    der.resize(der.size() + keyBytes, 0x11);
    return EncodeBase64(der) + "\n";
  };
  for (const auto& [what, key, error] :
       std::vector<std::tuple<const char*, std::string, std::string>>{
           {"no PEM framing", "not a key",
            "updater: public key: no PEM SubjectPublicKeyInfo block"},
           {"no end line", pem.substr(0, pem.find("-----END")),
            "updater: public key: no PEM SubjectPublicKeyInfo block"},
           {"broken base64", withBody("MCowBQYDK2Vw!!!\n"),
            "updater: public key: the PEM block is not valid base64"},
           {"another algorithm", withBody(info(32, 0x6e, 32)),
            "updater: public key: not an Ed25519 SubjectPublicKeyInfo of 32 bytes"},
           {"a short key", withBody(info(31, 0x70, 31)),
            "updater: public key: not an Ed25519 SubjectPublicKeyInfo of 32 bytes"},
       }) {
    config.PublicKey = key;
    auto engine = Engine::New(config, recorder());
    ASSERT_FALSE(engine) << what;
    EXPECT_EQ(engine.error().Message(), error) << what;
  }
  for (const std::string& good : {pem, withBody(body), std::string(32, 'k')}) {
    config.PublicKey = good;
    EXPECT_TRUE(Engine::New(config, recorder())) << good;
  }
}

TEST_F(EngineTest, Ed25519phOverTheStreamedArtifact) {
  std::string artifact(300 * 1024, 'p');
  Bytes digest = testing::sha512(artifact);
  std::string unpadded = EncodeBase64(digest);
  unpadded.erase(unpadded.find_last_not_of('=') + 1);
  serveRelease(artifact, {{"digestAlgo", "sha512"},
                          {"digest", unpadded},
                          {"signatureAlgo", "ed25519ph"},
                          {"signature", EncodeBase64(testing::signPrehashed(artifact))}});
  auto engine = *Engine::New(config, recorder());
  ASSERT_TRUE(engine->Check(Context{}));
  auto done = engine->DownloadAndInstall(Context{});
  ASSERT_TRUE(done) << done.error().Message();

  // The same signature does not verify another artifact.
  std::string other(300 * 1024, 'q');
  serveRelease(other, {{"signatureAlgo", "ed25519ph"},
                       {"signature", EncodeBase64(testing::signPrehashed(artifact))}});
  ASSERT_TRUE(engine->Check(Context{}));
  auto refused = engine->DownloadAndInstall(Context{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(),
            "updater: ed25519ph signature did not verify: invalid signature");
  EXPECT_TRUE(stagingDirs().empty());
}

TEST_F(EngineTest, ArchivePayloadIsUnpacked) {
  // A zip made at test time: one folder holding the executable.
  testing::writeArchive(
      root / "made.zip",
      {{"mirol/", "", testing::Entry::Directory}, {"mirol/bin/mirol", "new build"}}, true);
  std::string zip = readFile(root / "made.zip");
  serveRelease(zip, signedSha256(zip), "Mirol-1.5.0.zip");
  auto engine = *Engine::New(config, recorder());
  ASSERT_TRUE(engine->Check(Context{}));
  auto done = engine->DownloadAndInstall(Context{});
  ASSERT_TRUE(done) << done.error().Message();
  EXPECT_EQ(engine->StagedPayload().filename(), "mirol");
  EXPECT_TRUE(fs::is_directory(engine->StagedPayload()));
  EXPECT_EQ(readFile(engine->StagedPayload() / "bin" / "mirol"), "new build");
}

TEST_F(EngineTest, ProgressEventsAreRateLimited) {
  std::string artifact(1024 * 1024, 'r');
  Reply slow;
  slow.pieceSize = 32 * 1024;
  slow.pause = std::chrono::milliseconds(15);  // about half a second in all
  serveRelease(artifact, signedSha256(artifact), "mirol", slow);
  config.ProgressInterval = std::chrono::milliseconds(100);
  auto engine = *Engine::New(config, recorder());
  ASSERT_TRUE(engine->Check(Context{}));
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(engine->DownloadAndInstall(Context{}));
  auto elapsed = std::chrono::steady_clock::now() - started;
  std::vector<std::int64_t> written;
  for (auto& [name, data] : takeEvents()) {
    if (name == kEventDownloadProgress) {
      written.push_back(boost::json::parse(data).as_object()["written"].as_int64());
    }
  }
  // At most one per interval while it runs, plus the final one; far fewer than the pieces.
  auto intervals = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
  EXPECT_LE(static_cast<long>(written.size()), intervals + 2);
  EXPECT_GE(written.size(), 2u);
  EXPECT_EQ(written.back(), static_cast<std::int64_t>(artifact.size()));
  EXPECT_TRUE(std::is_sorted(written.begin(), written.end()));
}

TEST_F(EngineTest, OneDownloadAtATimeAndNoneWithoutRelease) {
  auto engine = *Engine::New(config, recorder());
  auto none = engine->DownloadAndInstall(Context{});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Message(), "updater: no pending release (call Check first)");

  std::string artifact(512 * 1024, 's');
  Reply slow;
  slow.pieceSize = 64 * 1024;
  slow.pause = std::chrono::milliseconds(60);
  serveRelease(artifact, signedSha256(artifact), "mirol", slow);
  ASSERT_TRUE(engine->Check(Context{}));
  auto first =
      std::async(std::launch::async, [&] { return engine->DownloadAndInstall(Context{}); });
  while (engine->State() != "downloading")
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto second = engine->DownloadAndInstall(Context{});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().Message(), "updater: download already in progress");
  EXPECT_TRUE(first.get());
}

TEST_F(EngineTest, CancelledDownloadLeavesNoStaging) {
  std::string artifact(512 * 1024, 'c');
  Reply slow;
  slow.pieceSize = 16 * 1024;
  slow.pause = std::chrono::milliseconds(50);
  serveRelease(artifact, signedSha256(artifact), "mirol", slow);
  auto engine = *Engine::New(config, recorder());
  ASSERT_TRUE(engine->Check(Context{}));
  auto done = engine->DownloadAndInstall(Context::WithTimeout(std::chrono::milliseconds(200)));
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().Message(), "endpoint: download: context deadline exceeded");
  EXPECT_TRUE(stagingDirs().empty());
}

// A copy installed by the system lives in a folder its user cannot write: it still checks, and
// the download fails before anything is fetched, leaving nothing behind.
TEST_F(EngineTest, ReadOnlyInstallationFailsTheDownloadAtOnce) {
  std::string artifact = "x";
  serveRelease(artifact, signedSha256(artifact));
  fs::path folder = root / "app";
  if (::geteuid() == 0) {
    folder = "/sys";  // root writes anywhere but in a read-only file system
    struct stat info;
    if (::stat("/sys", &info) != 0 || ::mkdir("/sys/mirol-probe", 0700) == 0) {
      GTEST_SKIP() << "no folder here is closed to this user";
    }
  } else {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  config.Executable = folder / "mirol";
  auto engine = *Engine::New(config, recorder());
  ASSERT_TRUE(engine->Check(Context{}));
  auto done = engine->DownloadAndInstall(Context{});
  fs::permissions(root / "app", fs::perms::owner_all);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().Message().rfind("updater: staging dir: cannot write to the folder of the "
                                         "executable (" +
                                             folder.string() + "): ",
                                         0),
            0u)
      << done.error().Message();
  EXPECT_NE(done.error().Message().find("package manager"), std::string::npos);
  EXPECT_EQ(server.Requests("/dl/mirol"), 0);
  EXPECT_TRUE(stagingDirs().empty());
}

TEST_F(EngineTest, RestartHandsOverThenKeepsTheStagingOnFailure) {
  std::string artifact = "new build";
  serveRelease(artifact, signedSha256(artifact));
  std::optional<HandoverRequest> seen;
  bool succeed = false;
  config.LogFile = root / "mirol-update.log";
  config.Handover = [&](const HandoverRequest& request, const Context&) -> Result<void> {
    seen = request;
    if (succeed) return {};
    return Fail("update hand-over unavailable");
  };
  auto engine = *Engine::New(config, recorder());
  auto early = engine->Restart();
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().Message(),
            "updater: nothing to restart into (call DownloadAndInstall first)");
  ASSERT_TRUE(engine->Check(Context{}));
  ASSERT_TRUE(engine->DownloadAndInstall(Context{}));

  auto failed = engine->Restart();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "updater: spawn helper: update hand-over unavailable");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->executable, config.Executable);
  EXPECT_EQ(seen->payload, engine->StagedPayload());
  EXPECT_EQ(seen->stagingDir, stagingDirs().at(0));
  EXPECT_EQ(seen->logFile, root / "mirol-update.log");
  EXPECT_EQ(engine->State(), "ready");

  succeed = true;
  ASSERT_TRUE(engine->Restart());
  auto again = engine->Restart();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().Message(), "updater: a restart is already in progress");
  auto download = engine->DownloadAndInstall(Context{});
  ASSERT_FALSE(download);
  EXPECT_EQ(download.error().Message(), "updater: a restart is already in progress");
  EXPECT_EQ(stagingDirs().size(), 1u);  // the hand-over owns it now
}

}  // namespace
}  // namespace mirol::update

namespace mirol::update {
namespace {

// A hand-over that never confirms is given up when the caller's time is over, not after the
// hand-over's own 30 seconds; the staged release stays for another try.
TEST_F(EngineTest, RestartKeepsToItsCallersTime) {
  fs::path silent = root / "app" / "mirol";
  std::ofstream(silent) << "#!/bin/sh\nexec sleep 30\n";
  fs::permissions(silent, fs::perms(0755));
  std::string artifact = "new build";
  serveRelease(artifact, signedSha256(artifact));
  auto engine = *Engine::New(config, recorder());
  ASSERT_TRUE(engine->Check(Context{}));
  ASSERT_TRUE(engine->DownloadAndInstall(Context{}));

  auto began = std::chrono::steady_clock::now();
  auto late = engine->Restart(Context::WithTimeout(std::chrono::milliseconds(300)));
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().Message(),
            "updater: helper did not signal readiness: context deadline exceeded");
  std::stop_source cancel;
  auto stopped =
      std::async(std::launch::async, [&] { return engine->Restart(Context{cancel.get_token()}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  cancel.request_stop();
  auto cancelled = stopped.get();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().Message(),
            "updater: helper did not signal readiness: context canceled");
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
  EXPECT_EQ(engine->State(), "ready");
  EXPECT_EQ(stagingDirs().size(), 1u);
}

}  // namespace
}  // namespace mirol::update
