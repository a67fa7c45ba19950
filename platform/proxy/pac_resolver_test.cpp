#include "platform/proxy/pac_resolver.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace platform::proxy {
namespace {

using namespace std::chrono_literals;

ResolutionDeadline inSeconds(int seconds) { return std::chrono::steady_clock::now() + std::chrono::seconds(seconds); }

const std::string kChoosingScript = R"js(
  function FindProxyForURL(url, host) {
    if (host == "direct.example") return "DIRECT";
    if (url == "https://secure.example:8443/" && host == "secure.example") return "HTTPS proxy.example:8443; DIRECT";
    if (url == "http://plain.example/path?q=1") return "PROXY 127.0.0.1:3128; SOCKS 127.0.0.2";
    return "PROXY unexpected.example:1";
  })js";

// A PAC server on loopback that answers with what the test sets and records what it was asked.
struct PacServer {
  std::mutex mutex;
  stand_ins::StandInResponse answer;
  stand_ins::LoopbackHttpsServer server{std::nullopt, [this](const stand_ins::StandInRequest&) {
                                          const std::lock_guard lock(mutex);
                                          return answer;
                                        }};
  void answerWith(stand_ins::StandInResponse response) {
    const std::lock_guard lock(mutex);
    answer = std::move(response);
  }
  std::string url(std::string_view path = "/proxy.pac") const {
    return "http://127.0.0.1:" + std::to_string(server.port()) + std::string(path);
  }
};

stand_ins::StandInResponse script(std::string text, stand_ins::HeaderFields headers = {}) {
  return {.status = 200, .headers = std::move(headers), .body = std::move(text)};
}

TEST(PacResolver, RoutesComeFromTheDownloadedScriptForTheNormalisedTarget) {
  PacServer pac;
  pac.answerWith(script(kChoosingScript));
  foundation::VirtualClock clock;
  PacResolver resolver(clock);
  struct Case {
    const char* target;
    std::vector<ProxyRoute> routes;
  };
  const Case cases[] = {
      {"https://user:secret@secure.example:8443/v1/x?key=1#part",
       {ProxyRoute::through("https://proxy.example:8443"), ProxyRoute::direct()}},
      {"http://user@plain.example/path?q=1#part",
       {ProxyRoute::through("http://127.0.0.1:3128"), ProxyRoute::through("socks4://127.0.0.2:1080")}},
      {"https://direct.example/", {ProxyRoute::direct()}},
  };
  for (const Case& c : cases) {
    const auto resolution = resolver.resolve(inSeconds(10), c.target, pac.url(), std::nullopt, 3);
    ASSERT_TRUE(resolution.has_value()) << resolution.error();
    EXPECT_EQ(resolution->routes, c.routes) << c.target;
    EXPECT_EQ(resolution->generation, 3u);
    EXPECT_EQ(resolution->scope.size(), 64u);  // the script's digest
  }
  EXPECT_EQ(pac.server.requests().size(), 1u) << "the script is downloaded once and reused";
}

TEST(PacResolver, ADownloadIsRevalidatedAfterItsLifetimeAndKeptOnNotModified) {
  PacServer pac;
  pac.answerWith(script(kChoosingScript, {{"ETag", "\"v1\""}, {"Cache-Control", "public, max-age=100000"}}));
  foundation::VirtualClock clock;
  PacResolver resolver(clock);
  const auto first = resolver.resolve(inSeconds(10), "https://direct.example/", pac.url(), std::nullopt, 1);
  ASSERT_TRUE(first.has_value()) << first.error();

  clock.advance(12h - 1s);
  ASSERT_TRUE(resolver.resolve(inSeconds(10), "https://direct.example/", pac.url(), std::nullopt, 1).has_value());
  ASSERT_EQ(pac.server.requests().size(), 1u) << "the lifetime is capped at 12 hours, not shorter";

  clock.advance(2s);
  pac.answerWith({.status = 304});
  const auto revalidated = resolver.resolve(inSeconds(10), "https://direct.example/", pac.url(), std::nullopt, 1);
  ASSERT_TRUE(revalidated.has_value()) << revalidated.error();
  EXPECT_EQ(revalidated->scope, first->scope);
  const auto requests = pac.server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("If-None-Match"), "\"v1\"");

  // Another generation forgets the script: it is downloaded whole again.
  pac.answerWith(script("function FindProxyForURL(u, h) { return 'PROXY 10.0.0.9:8080'; }", {{"Cache-Control", "no-store"}}));
  const auto fresh = resolver.resolve(inSeconds(10), "https://direct.example/", pac.url(), std::nullopt, 2);
  ASSERT_TRUE(fresh.has_value()) << fresh.error();
  EXPECT_EQ(fresh->routes, std::vector{ProxyRoute::through("http://10.0.0.9:8080")});
  EXPECT_FALSE(pac.server.requests().back().header("If-None-Match").has_value());
  ASSERT_TRUE(resolver.resolve(inSeconds(10), "https://direct.example/", pac.url(), std::nullopt, 2).has_value());
  EXPECT_EQ(pac.server.requests().size(), 4u) << "no-store: fetched for every request";
}

TEST(PacResolver, LifetimeFollowsCacheControl) {
  const std::pair<std::string_view, std::chrono::seconds> cases[] = {
      {"", 1800s},           {"max-age=60", 60s},       {"max-age=100000", 43200s}, {"public, no-cache", 0s},
      {"max-age=x", 1800s},  {"max-age=60, no-store", 0s}, {"NO-STORE", 1800s},   {"max-age=4294967296", 1800s},
  };
  for (const auto& [header, lifetime] : cases) EXPECT_EQ(pacLifetimeOf(header), lifetime) << header;
}

TEST(PacResolver, DownloadAndScriptFailuresNameTheStageButNeverThePath) {
  PacServer pac;
  foundation::VirtualClock clock;
  PacResolver resolver(clock);
  const std::string origin = "127.0.0.1:" + std::to_string(pac.server.port());
  const std::string secretURL = "http://127.0.0.1:" + std::to_string(pac.server.port()) + "/secret/path.pac?token=abc";

  pac.answerWith({.status = 404});
  EXPECT_EQ(resolver.resolve(inSeconds(10), "https://a.example/", secretURL, std::nullopt, 1).error(),
            "PAC download HTTP status failure: HTTP 404 Not Found (" + origin + ")");
  pac.answerWith(script(std::string(kPacScriptLimit + 1, ' ')));
  EXPECT_EQ(resolver.resolve(inSeconds(10), "https://a.example/", secretURL, std::nullopt, 1).error(),
            "PAC script exceeds 1 MiB");
  pac.answerWith(script("function FindProxyForURL(url, host) { return 'BOGUS x; PROXY a/b'; }"));
  EXPECT_EQ(resolver.resolve(inSeconds(10), "https://a.example/", secretURL, std::nullopt, 1).error(),
            "PAC returned no supported proxy candidates");
  pac.answerWith({.dropConnection = true});
  const auto dropped = resolver.resolve(inSeconds(10), "https://a.example/", secretURL, std::nullopt, 2);
  EXPECT_TRUE(dropped.error().starts_with("PAC download failed (" + origin + ")")) << dropped.error();

  const std::pair<std::string, std::string> others[] = {
      {"ftp://127.0.0.1/proxy.pac", "unsupported PAC URL scheme"},
      {"file://elsewhere.example/proxy.pac", "remote PAC file URL unsupported"},
      {"file:///nonexistent/proxy.pac", "PAC file unavailable: No such file or directory"},
  };
  for (const auto& [url, failure] : others) {
    EXPECT_EQ(resolver.resolve(inSeconds(10), "https://a.example/", url, std::nullopt, 1).error(), failure) << url;
  }
}

TEST(PacResolver, BadScriptsAreBoundedInTimeAndMemory) {
  foundation::VirtualClock clock;
  PacResolver resolver(clock);
  const std::string script = R"js(
    function FindProxyForURL(url, host) {
      if (host == "loop.example") { while (true) {} }
      if (host == "huge.example") { var s = "x"; while (true) s = s + s; }
      return "DIRECT";
    })js";
  const auto started = std::chrono::steady_clock::now();
  const auto looped = resolver.resolve(std::chrono::steady_clock::now() + 300ms, "https://loop.example/", "", script, 1);
  EXPECT_EQ(looped.error(), kPacDeadlineExceeded);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // The interrupted engine is dropped; the next request compiles the script again and is answered.
  const auto after = resolver.resolve(inSeconds(10), "https://other.example/", "", script, 1);
  ASSERT_TRUE(after.has_value()) << after.error();
  EXPECT_EQ(after->routes, std::vector{ProxyRoute::direct()});

  EXPECT_EQ(resolver.resolve(inSeconds(30), "https://huge.example/", "", script, 1).error(), "PAC script execution failed");
  EXPECT_EQ(resolver.resolve(inSeconds(10), "https://a.example/", "", "function FindProxyForURL( {", 1).error(),
            "PAC script initialization failed");
}

TEST(PacResolver, ALocalScriptFileIsReadForEveryRequest) {
  foundation::testing::TemporaryDirectory directory;
  const auto path = directory.path() / "proxy.pac";
  std::ofstream(path) << "function FindProxyForURL(u, h) { return 'PROXY 10.0.0.1:1'; }";
  foundation::VirtualClock clock;
  PacResolver resolver(clock);
  const auto first = resolver.resolve(inSeconds(10), "https://a.example/", "file://" + path.string(), std::nullopt, 1);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(first->routes, std::vector{ProxyRoute::through("http://10.0.0.1:1")});
  std::ofstream(path) << "function FindProxyForURL(u, h) { return 'SOCKS5 10.0.0.2'; }";
  const auto second = resolver.resolve(inSeconds(10), "https://a.example/", "file://localhost" + path.string(),
                                       std::nullopt, 1);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(second->routes, std::vector{ProxyRoute::through("socks5://10.0.0.2:1080")});
  EXPECT_NE(second->scope, first->scope);
}

}  // namespace
}  // namespace platform::proxy
