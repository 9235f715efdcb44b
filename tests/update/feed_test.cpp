/*
 * Pins down how the update feed is read, from comparing versions to following redirects. The first
 * tests call the version, URL, alias and decoding functions directly with fixed input. The
 * FeedServer tests then run the whole path, where FeedSource builds the request, HttpClient
 * fetches it from a local TestServer and the body is decoded into an optional release. The last
 * two tests use HttpClient alone to check what a redirect may carry and where it may lead. Error
 * texts are mostly compared whole, so a change of wording breaks these tests.
 */
#include "update/feed.h"

#include <gtest/gtest.h>

#include "update/signing.h"
#include "update/test_server.h"

namespace mirol::update {
namespace {

using testing::Reply;
using testing::TestServer;

// Numeric identifiers compare as numbers, so rc.2 is below rc.10, and a word ranks above a number,
// so rc.a is above rc.10. Build metadata after the plus sign does not count. Short forms such as
// "2" are accepted, but not with a pre-release part, so "1.5-beta" is no version; neither is one
// with a leading v or zero. A valid version beats an unreadable one, and two unreadable ones give
// no update.
TEST(Versions, PrecedenceTable) {
  struct Case {
    const char* feed;
    const char* current;
    bool newer;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"1.5.0", "1.4.2", true},
           {"1.4.2", "1.4.2", false},
           {"1.5.0-beta.1", "1.4.2", true},
           {"1.4.2-rc.1", "1.4.2", false},
           {"v1.5.0", "1.4.2", false},
           {"2", "1.9.9", true},
           {"1.5", "1.4.9", true},
           {"1.4.2+build.7", "1.4.2", false},
           {"1.4.3+build.7", "1.4.2", true},
           {"1.4.2-rc.2", "1.4.2-rc.10", false},
           {"1.4.2-rc.a", "1.4.2-rc.10", true},
           {"1.4.2-rc.1.1", "1.4.2-rc.1", true},
           {"01.5.0", "1.4.2", false},
           {"1.5-beta", "1.4.2", false},
           {"1.5.0", "not a version", true},
           {"junk", "other junk", false},
           {"10.0.0", "9.99.99", true},
       }) {
    // Only a result above zero means an update, so the false rows cover both equal and older
    // feeds.
    EXPECT_EQ(CompareVersions(c.feed, c.current) > 0, c.newer) << c.feed << " vs " << c.current;
  }
}

// Plain http is allowed only towards a loopback host, and the decision rests on the parsed host
// rather than on how the text begins.
TEST(Feed, OnlyHttpsOrThisMachine) {
  for (const char* url :
       {"https://updates.example.org/updates/stable.json", "HTTPS://updates.example.org/x",
        "http://127.0.0.1:8080/updates/stable.json", "http://127.1.2.3/x", "http://localhost/x",
        "http://[::1]:9/x", "http://user@127.0.0.1/x"}) {
    // The scheme is matched without regard to case, all of 127.x.x.x counts as loopback, and a
    // user name before the @ does not hide the host.
    EXPECT_TRUE(FeedSource::New(FeedSettings{url}, HttpClient())) << url;
  }
  for (const char* url :
       {"http://updates.example.org/updates/stable.json", "http://127.0.0.1.example.org/x",
        "http://127.0.0.1@evil.example/x", "http://10.0.0.1/x", "ftp://127.0.0.1/x",
        "http://localhost.example/x", "updates/stable.json"}) {
    auto source = FeedSource::New(FeedSettings{url}, HttpClient());
    ASSERT_FALSE(source) << url;
    EXPECT_EQ(source.error().Message(),
              std::string("endpoint: feed URL must use https unless its host is a loopback "
                          "address: ") +
                  url);
  }
}

TEST(Feed, RequestUrlSortsTheQueryOrFillsPlaceholders) {
  EXPECT_EQ(
      *BuildRequestUrl("https://h.test/updates/stable.json", "windows", "amd64", "1.4.2", "stable"),
      "https://h.test/updates/stable.json?arch=amd64&channel=stable&platform=windows&"
      "version=1.4.2");
  // The version already in the feed URL is replaced, not repeated, and its space is written as a
  // plus sign. An empty channel adds no parameter, while the unrelated z is kept and sorted in.
  EXPECT_EQ(*BuildRequestUrl("https://h.test/f.json?version=0&z=a+b", "linux", "amd64", "1 2", ""),
            "https://h.test/f.json?arch=amd64&platform=linux&version=1+2&z=a+b");
  // Values used by placeholders are left out of the query, so only the channel remains there. The
  // slash in the version becomes %2F and cannot open a new path segment.
  EXPECT_EQ(*BuildRequestUrl("https://h.test/{{platform}}/{{arch}}/{{version}}.json", "linux",
                             "amd64", "1.4.2/x", "stable"),
            "https://h.test/linux/amd64/1.4.2%2Fx.json?channel=stable");
  auto bad = BuildRequestUrl("::not a url", "linux", "amd64", "1", "stable");
  ASSERT_FALSE(bad);
  // Finding the prefix at position 0 means the message starts with it; the detail after it is left
  // open.
  EXPECT_EQ(bad.error().Message().rfind("endpoint: invalid URL: ", 0), 0u);
}

TEST(Feed, AliasTable) {
  EXPECT_TRUE(MatchesAlias("windows", "Win64"));
  EXPECT_TRUE(MatchesAlias("amd64", "x86_64"));
  EXPECT_TRUE(MatchesAlias("linux", "LINUX"));
  // An artifact that names no platform fits this one, which is why the decoding cases below can
  // leave the field out.
  EXPECT_TRUE(MatchesAlias("linux", ""));
  EXPECT_FALSE(MatchesAlias("linux", "gnu/linux"));
  EXPECT_FALSE(MatchesAlias("amd64", "arm64"));
}

// Relative artifact URLs are resolved against this address. Its query is there to show that it
// does not end up in the result.
const char* const kRequest = "https://h.test/updates/stable.json?arch=amd64&platform=linux";

// Fixes the running side at version 1.4.2, linux/amd64, channel stable, so each case varies only
// the manifest.
Result<std::optional<Release>> decode(const std::string& body) {
  return DecodeFeed(body, kRequest, "1.4.2", "linux", "amd64", "stable");
}

// Decoding has three outcomes: an error, success without a release, and success with one. A
// manifest that is merely not newer or meant for another channel is no error.
TEST(Feed, DecodingRules) {
  struct Case {
    std::string body;
    std::string error;  // empty: no error
    // Looked at only when no error is expected.
    bool offered;
  };
  // Keys match in any case, but an exact "version" wins over "Version": taking 1.0.0 instead of
  // 1.5.0 would offer nothing. Version 1.4.2 with no artifacts is no error, as there is nothing to
  // update to. The signature "-_-_" is refused because it uses the URL-safe alphabet instead of
  // the standard one.
  for (const Case& c : std::vector<Case>{
           {R"({"schemaVersion":2,"version":"9.0.0"})",
            "endpoint: manifest schemaVersion 2 is newer than supported version 1", false},
           {R"({"schemaVersion":1})", "endpoint: manifest missing version", false},
           {R"({"version":"1.5.0","channel":"beta","artifacts":[{"url":"a.bin"}]})", "", false},
           {R"({"version":"1.5.0","channel":"Stable","artifacts":[{"url":"a.bin"}]})", "", true},
           {R"({"VERSION":"1.5.0","artifacts":[{"URL":"a.bin"}]})", "", true},
           {R"({"version":"1.5.0","Version":"1.0.0","artifacts":[{"url":"a.bin"}]})", "", true},
           {R"({"version":"1.4.2","artifacts":[]})", "", false},
           {R"({"version":"1.5.0","artifacts":[{"platform":"darwin","url":"a"}]})",
            "endpoint: manifest 1.5.0 has no artifact for linux/amd64", false},
           {R"({"version":"1.5.0","artifacts":[{"platform":"linux"}]})",
            "endpoint: artifact for linux/amd64 has no url", false},
           {R"({"version":"1.5.0","artifacts":[{"url":"ftp://h.test/a.bin"}]})",
            "endpoint: artifact url: unsupported scheme \"ftp\"", false},
           {R"({"version":"1.5.0","artifacts":[{"url":"a","digest":"!!"}]})",
            "endpoint: manifest 1.5.0, artifact for linux/amd64: artifact digest is not valid "
            "base64",
            false},
           {R"({"version":"1.5.0","artifacts":[{"url":"a","signature":"AAAA"}]})",
            "endpoint: manifest 1.5.0, artifact for linux/amd64: artifact has a signature but no "
            "signatureAlgo",
            false},
           {R"({"version":"1.5.0","artifacts":[{"url":"a","signatureAlgo":"ed25519",)"
            R"("signature":"-_-_"}]})",
            "endpoint: manifest 1.5.0, artifact for linux/amd64: artifact signature is not valid "
            "base64",
            false},
           {R"({"version":5})", "endpoint: decode manifest: field version: expected a text", false},
           {R"([1,2])", "endpoint: decode manifest: feed document is not a JSON object", false},
       }) {
    auto got = decode(c.body);
    if (c.error.empty()) {
      ASSERT_TRUE(got) << c.body << ": " << got.error().Message();
      // The outer result says whether decoding worked, the inner optional whether there is an
      // update.
      EXPECT_EQ(got->has_value(), c.offered) << c.body;
    } else {
      ASSERT_FALSE(got) << c.body;
      EXPECT_EQ(got.error().Message(), c.error) << c.body;
    }
  }
}

// The darwin entry comes first and is passed over; "Linux" with "x64" fits through the aliases and
// is reported under the names that were asked for, linux and amd64. The file name drops the URL's
// query, and the type is the last extension in lower case, gz rather than tar.gz.
TEST(Feed, ArtifactChoiceUrlAndDefaults) {
  auto got =
      decode(R"({"version":"1.5.0","name":"Spring","publishedAt":"2026-03-01T10:00:00.5+08:00",
    "metadata":{"k":1},
    "artifacts":[{"platform":"darwin","arch":"arm64","url":"mac.zip"},
                 {"platform":"Linux","arch":"x64","url":"dl/Mirol-1.5.0.TAR.GZ?sig=1","size":12,
                  "digest":"3q2+7w","signatureAlgo":"ED25519","signature":"3q2+7w=="}]})");
  ASSERT_TRUE(got && *got) << (got ? "" : got.error().Message());
  const Release& r = **got;
  EXPECT_EQ(r.Artifact.FileName, "Mirol-1.5.0.TAR.GZ");
  EXPECT_EQ(r.Artifact.FileType, "gz");
  EXPECT_EQ(r.Artifact.Platform, "linux");
  EXPECT_EQ(r.Artifact.Size, 12);
  ASSERT_TRUE(r.Integrity);
  EXPECT_EQ(r.Integrity->Digest, (Bytes{0xde, 0xad, 0xbe, 0xef}));  // no padding given
  EXPECT_EQ(r.Integrity->SignatureAlgo, "ed25519");
  // Not const, because operator[] on a boost::json object may insert a missing key.
  boost::json::object json = ReleaseJson(r);
  EXPECT_EQ(json["metadata"].as_object()["endpoint.artifact.url"].as_string(),
            "https://h.test/updates/dl/Mirol-1.5.0.TAR.GZ?sig=1");
  EXPECT_EQ(json["publishedAt"].as_string(), "2026-03-01T10:00:00.5+08:00");
  // Comparing the serialized text also fixes the order of the keys. The digest that came as 3q2+7w
  // leaves with its padding, and the resolved URL joins the feed's own metadata.
  EXPECT_EQ(boost::json::serialize(json),
            R"({"version":"1.5.0","name":"Spring","publishedAt":"2026-03-01T10:00:00.5+08:00",)"
            R"("artifact":{"filename":"Mirol-1.5.0.TAR.GZ","filetype":"gz","size":12,)"
            R"("platform":"linux","arch":"amd64"},"verification":{"digest":"3q2+7w==",)"
            R"("signatureAlgo":"ed25519","signature":"3q2+7w=="},"metadata":{"k":1,)"
            R"("endpoint.artifact.url":"https://h.test/updates/dl/Mirol-1.5.0.TAR.GZ?sig=1"},)"
            R"("provider":""})");

  // A bare name replaces the last segment, without the feed's query; no time is the zero time.
  auto bare =
      decode(R"({"version":"1.5.0","publishedAt":"yesterday","artifacts":[{"url":"mirol"}]})");
  ASSERT_TRUE(bare && *bare);
  boost::json::object bareJson = ReleaseJson(**bare);
  EXPECT_EQ(bareJson["metadata"].as_object()["endpoint.artifact.url"].as_string(),
            "https://h.test/updates/mirol");
  // A publishing time that cannot be read does not make the manifest fail.
  EXPECT_EQ(bareJson["publishedAt"].as_string(), "0001-01-01T00:00:00Z");
  EXPECT_EQ((*bare)->Artifact.FileType, "");
  // With neither digest nor signature the whole block is left out instead of being written empty.
  EXPECT_FALSE(bareJson.contains("verification"));
}

// Each test gets its own server, so replies and recorded headers do not carry over between tests.
class FeedServer : public ::testing::Test {
 protected:
  // Builds a new source for every call, so a later check sees only what the server replies by
  // then. The source is used unchecked because the server's loopback http URL is one that New
  // accepts.
  Result<std::optional<Release>> check(HttpLimits limits = {}) {
    auto source =
        FeedSource::New(FeedSettings{server.Url("/updates/stable.json")}, HttpClient(limits));
    return source->Check("1.4.2", "linux", "amd64", Context{});
  }
  TestServer server;
};

TEST_F(FeedServer, StatusesAndHeaders) {
  // Nothing is served at the path yet, which must read as "no update" and not as a failure.
  auto missing = check();
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  EXPECT_EQ(server.LastHeader("/updates/stable.json", "Accept"), "application/json");
  // The server records the request target under the name "target". The channel is stable although
  // the settings gave only a URL, so that is the default.
  EXPECT_EQ(server.LastHeader("/updates/stable.json", "target"),
            "/updates/stable.json?arch=amd64&channel=stable&platform=linux&version=1.4.2");

  // An empty 204 answer succeeds too, without an attempt to decode the missing body.
  server.Serve("/updates/stable.json", Reply{204});
  ASSERT_TRUE(check());

  server.Serve("/updates/stable.json", Reply{500, "boom"});
  auto failed = check();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "endpoint: manifest request failed: HTTP 500");

  server.Serve("/updates/stable.json",
               Reply{200, R"({"version":"1.5.0","artifacts":[{"url":"mirol.bin"}]})"});
  auto found = check();
  ASSERT_TRUE(found && *found);
  // The relative artifact URL resolves against the address that was requested, here the test
  // server's.
  EXPECT_EQ((*found)->Metadata->at(kArtifactUrlKey).as_string(), server.Url("/updates/mirol.bin"));
}

TEST_F(FeedServer, RedirectLimitAndBodyCap) {
  // Builds a chain in which /r0 leads to /r1 and so on up to /r10, which leads to /r11, the only
  // one with a manifest.
  for (int i = 0; i < 11; ++i) {
    server.Serve("/r" + std::to_string(i),
                 Reply{302, "", {{"Location", server.Url("/r" + std::to_string(i + 1))}}});
  }
  server.Serve("/r11", Reply{200, R"({"version":"1.5.0","artifacts":[{"url":"a"}]})"});
  // Starting at /r1 takes exactly ten redirects, /r1 to /r10, which is still allowed.
  auto source = FeedSource::New(FeedSettings{server.Url("/r1")}, HttpClient());
  auto ten = source->Check("1.4.2", "linux", "amd64", Context{});
  EXPECT_TRUE(ten && *ten) << (ten ? "" : ten.error().Message());
  // Starting at /r0 takes one more, and the eleventh is not followed.
  source = FeedSource::New(FeedSettings{server.Url("/r0")}, HttpClient());
  auto eleven = source->Check("1.4.2", "linux", "amd64", Context{});
  ASSERT_FALSE(eleven);
  EXPECT_EQ(eleven.error().Message(), "endpoint: fetch manifest: stopped after 10 redirects");

  // 256 bytes of valid JSON with the long notes at the end, so a cut at 64 bytes falls inside the
  // notes text.
  std::string big =
      R"({"version":"1.5.0","artifacts":[{"url":"a"}],"notes":")" + std::string(200, 'x') + "\"}";
  server.Serve("/big.json", Reply{200, big});
  source = FeedSource::New(FeedSettings{server.Url("/big.json"), "stable", 64}, HttpClient());
  auto cut = source->Check("1.4.2", "linux", "amd64", Context{});
  ASSERT_FALSE(cut);
  // An oversized body shows up as a decoding error, because what is kept is no longer complete
  // JSON. It must not pass as a manifest although version and artifacts came before the cut.
  EXPECT_EQ(cut.error().Message().rfind("endpoint: decode manifest: ", 0), 0u);
}

TEST_F(FeedServer, ExchangeLimitCoversTheBody) {
  // The 45 bytes go out as six pieces of at most 8, with five pauses of 100 ms between them. That
  // is about 500 ms, well past the limit of 300, while the headers arrive early; a limit on
  // connecting or on the headers alone would not trip.
  Reply slow{200, R"({"version":"1.5.0","artifacts":[{"url":"a"}]})"};
  slow.pieceSize = 8;
  slow.pause = std::chrono::milliseconds(100);
  server.Serve("/updates/stable.json", slow);
  // The caller's deadline is far away; the exchange limit still ends it.
  auto source = FeedSource::New(FeedSettings{server.Url("/updates/stable.json")},
                                HttpClient(HttpLimits{std::chrono::milliseconds(300)}));
  auto got =
      source->Check("1.4.2", "linux", "amd64", Context::WithTimeout(std::chrono::minutes(30)));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "endpoint: fetch manifest: exchange took longer than 300 ms");
}

}  // namespace
}  // namespace mirol::update

namespace mirol::update {
namespace {

// Credentials go only where they were meant for: a redirect to another host loses them.
TEST(HttpClientTest, AuthorizationStaysWithItsHost) {
  testing::TestServer origin;
  testing::TestServer elsewhere;
  std::string otherHost = elsewhere.Url("/feed.json");
  otherHost.replace(otherHost.find("127.0.0.1"), 9, "localhost");
  origin.Serve("/same", testing::Reply{302, "", {{"Location", origin.Url("/feed.json")}}});
  origin.Serve("/away", testing::Reply{302, "", {{"Location", otherHost}}});
  origin.Serve("/feed.json", testing::Reply{200, "{}"});
  elsewhere.Serve("/feed.json", testing::Reply{200, "{}"});
  HttpClient client;
  // Takes the body pieces and reports success, as only the requests matter here.
  auto ignore = [](std::span<const std::uint8_t>) -> mirol::Status { return {}; };
  std::map<std::string, std::string> headers{{"Authorization", "Bearer secret"}};
  ASSERT_TRUE(client.Get(origin.Url("/same"), headers, ignore, Context{}));
  EXPECT_EQ(origin.LastHeader("/feed.json", "Authorization"), "Bearer secret");
  ASSERT_TRUE(client.Get(origin.Url("/away"), headers, ignore, Context{}));
  // Shows that the redirect was followed. Without this the empty header below would prove nothing,
  // since LastHeader also gives "" when no request came.
  EXPECT_EQ(elsewhere.Requests("/feed.json"), 1);
  EXPECT_EQ(elsewhere.LastHeader("/feed.json", "Authorization"), "");
}

}  // namespace
}  // namespace mirol::update

namespace mirol::update {
namespace {

// What was asked over https is never followed to plain http; https to https is followed.
TEST(HttpClientTest, NoRedirectFromHttpsToHttp) {
  testing::TestServer secure(true);
  testing::TestServer plain;
  secure.Serve("/down", testing::Reply{302, "", {{"Location", plain.Url("/feed.json")}}});
  secure.Serve("/same", testing::Reply{302, "", {{"Location", secure.Url("/feed.json")}}});
  secure.Serve("/feed.json", testing::Reply{200, "{}"});
  plain.Serve("/feed.json", testing::Reply{200, "{}"});
  plain.Serve("/up", testing::Reply{302, "", {{"Location", secure.Url("/feed.json")}}});
  HttpLimits limits;
  // The server makes its certificate at start, so the client has to be told to trust it.
  limits.CaFile = secure.CaFile();
  HttpClient client(limits);
  auto ignore = [](std::span<const std::uint8_t>) -> mirol::Status { return {}; };
  auto followed = client.Get(secure.Url("/same"), {}, ignore, Context{});
  ASSERT_TRUE(followed) << followed.error().Message();
  EXPECT_EQ(secure.Requests("/feed.json"), 1);
  // Going from http up to https is allowed; the count at the secure server rises from 1 to 2.
  auto upward = client.Get(plain.Url("/up"), {}, ignore, Context{});
  ASSERT_TRUE(upward) << upward.error().Message();
  EXPECT_EQ(secure.Requests("/feed.json"), 2);

  auto refused = client.Get(secure.Url("/down"), {}, ignore, Context{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(),
            "refused a redirect from https to " + plain.Url("/feed.json"));
  // The refusal comes before anything is sent, so the plain server sees no request.
  EXPECT_EQ(plain.Requests("/feed.json"), 0);
}

}  // namespace
}  // namespace mirol::update
