#include "platform/proxy/pac_engine.hpp"

#include <gtest/gtest.h>

#include "platform/proxy/pac_host_lookup.hpp"
#include "platform/proxy/pac_routes.hpp"

namespace platform::proxy {
namespace {

PacEngine::Deadline soon() { return std::chrono::steady_clock::now() + std::chrono::seconds(5); }

TEST(PacEngine, AnswersWithTheUtilityFunctions) {
  auto engine = PacEngine::compile(R"js(
    function FindProxyForURL(url, host) {
      if (isPlainHostName(host) || dnsDomainIs(host, ".internal.example")) return "DIRECT";
      if (shExpMatch(url, "https://*.proxied.example/*")) return "PROXY proxy.example:3128";
      if (isInNet("10.1.2.3", "10.0.0.0", "255.0.0.0") && dnsDomainLevels(host) == 2) return "SOCKS5 socks.example";
      return "PROXY fallback.example";
    })js",
                                   soon());
  ASSERT_TRUE(engine.has_value()) << engine.error();
  struct Case {
    const char* url;
    const char* host;
    const char* answer;
  };
  const Case cases[] = {
      {"http://intranet/", "intranet", "DIRECT"},
      {"http://a.internal.example/", "a.internal.example", "DIRECT"},
      {"https://a.proxied.example/", "a.proxied.example", "PROXY proxy.example:3128"},
      {"http://www.other.example/", "www.other.example", "SOCKS5 socks.example"},
      {"http://other.example/", "other.example", "PROXY fallback.example"},
  };
  for (const Case& c : cases) EXPECT_EQ((*engine)->findProxyForURL(c.url, c.host, soon()), c.answer) << c.url;
}

TEST(PacEngine, RefusesScriptsThatCannotAnswer) {
  struct Case {
    std::string script;
    std::string failure;
  };
  const Case cases[] = {
      {"var x = 1;", "PAC FindProxyForURL is missing"},
      {"function FindProxyForURL( {", "PAC script initialization failed"},
      {"throw new Error('no');", "PAC script initialization failed"},
      {"while (true) {}", std::string(kPacDeadlineExceeded)},
      {"var s = 'x'; while (true) s = s + s;", "PAC script initialization failed"},
      {std::string(kPacScriptLimit + 1, ' '), "PAC script exceeds 1 MiB"},
  };
  for (const Case& c : cases) {
    const auto engine = PacEngine::compile(c.script, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    ASSERT_FALSE(engine.has_value());
    EXPECT_EQ(engine.error(), c.failure);
  }
}

TEST(PacEngine, CallFailuresAndTheTimeOut) {
  auto engine = PacEngine::compile(R"js(
    function FindProxyForURL(url, host) {
      if (host == "loop") { while (true) {} }
      if (host == "deep") { return "x" + FindProxyForURL(url, host); }
      if (host == "number") return 42;
      if (host == "huge") { var s = "x"; while (true) s = s + s; }
      if (host == "resolveEx") return isResolvableEx(host) ? "DIRECT" : "PROXY p";
      throw new Error("refused");
    })js",
                                   soon());
  ASSERT_TRUE(engine.has_value());
  EXPECT_EQ((*engine)->findProxyForURL("http://x/", "number", soon()).error(), "PAC result is not a string");
  EXPECT_EQ((*engine)->findProxyForURL("http://x/", "other", soon()).error(), "PAC script execution failed");
  EXPECT_EQ((*engine)->findProxyForURL("http://x/", "huge", soon()).error(), "PAC script execution failed");
  EXPECT_EQ((*engine)->findProxyForURL("http://x/", "number", soon()).error(), "PAC result is not a string");
  EXPECT_EQ((*engine)->findProxyForURL("http://x/", "deep", soon()).error(), "PAC script execution failed");
  EXPECT_EQ((*engine)->findProxyForURL("http://x/", "resolveEx", soon()).error(), "PAC script execution failed");
  const auto looped = (*engine)->findProxyForURL(
      "http://x/", "loop", std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
  EXPECT_EQ(looped.error(), kPacDeadlineExceeded);
  EXPECT_TRUE((*engine)->spent());
}

// A lookup answers within the script's deadline or not at all: the system resolver's own retry (5 s when
// an answer is lost) never holds up a script past it.
TEST(PacEngine, DnsResolveAnswersWithinTheScriptsDeadline) {
  auto engine = PacEngine::compile(
      "function FindProxyForURL(url, host) { var a = dnsResolve(host); return a === null ? 'DIRECT' : 'PROXY ' + a + ':1'; }",
      soon());
  ASSERT_TRUE(engine.has_value());
  EXPECT_EQ((*engine)->findProxyForURL("http://localhost/", "localhost", soon()), "PROXY 127.0.0.1:1");
  EXPECT_EQ(lookUpIPv4Address("localhost", soon()), "127.0.0.1");
  EXPECT_EQ(lookUpIPv4Address("localhost", std::chrono::steady_clock::now()), std::nullopt);
}

TEST(ParsePACRoutes, ReadsEntriesInOrderAndSkipsUnusableOnes) {
  const auto routes = parsePACRoutes("PROXY 10.0.0.1:8080; SOCKS 10.0.0.2;DIRECT");
  ASSERT_TRUE(routes.has_value());
  ASSERT_EQ(routes->size(), 3u);
  EXPECT_EQ((*routes)[0].url(), "http://10.0.0.1:8080");
  EXPECT_EQ((*routes)[1].url(), "socks4://10.0.0.2:1080");
  EXPECT_TRUE((*routes)[2].direct);

  struct Case {
    const char* answer;
    const char* url;  // of the only route, or nullptr when none is usable
  };
  const Case cases[] = {
      {"proxy Proxy.EXAMPLE", "http://proxy.example:80"},
      {"HTTPS [::1]:8443", "https://[::1]:8443"},
      {"PROXY ::1", nullptr},
      {"PROXY user@host:1", nullptr},
      {"PROXY host:", nullptr},
      {"PROXY host:70000", nullptr},
      {"DIRECT host", nullptr},
      {"QUIC host:443", nullptr},
      {"SOCKS5 bücher.example:1081", "socks5://xn--bcher-kva.example:1081"},
  };
  for (const Case& c : cases) {
    const auto parsed = parsePACRoutes(c.answer);
    if (c.url == nullptr) {
      ASSERT_FALSE(parsed.has_value()) << c.answer;
      EXPECT_EQ(parsed.error(), "PAC returned no supported proxy candidates");
    } else {
      ASSERT_TRUE(parsed.has_value()) << c.answer;
      EXPECT_EQ(parsed->front().url(), c.url);
    }
  }
}

}  // namespace
}  // namespace platform::proxy
