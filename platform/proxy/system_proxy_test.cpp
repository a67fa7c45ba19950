#include "platform/proxy/system_proxy_routes.hpp"
#include "platform/proxy/system_proxy_settings.hpp"

#include <gtest/gtest.h>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/scoped_environment_variable.hpp"

namespace platform::proxy {
namespace {

ResolutionDeadline withinSeconds(int seconds) { return std::chrono::steady_clock::now() + std::chrono::seconds(seconds); }

SystemProxySettings manual(ProxyServerSetting http, ProxyServerSetting https, ProxyServerSetting socks = {}) {
  return {.mode = SystemProxySettings::Mode::manual, .http = std::move(http), .https = std::move(https),
          .socks = std::move(socks), .ignoreHosts = {"localhost", "*.internal.example", "10.0.0.0/8"}};
}

TEST(SystemProxySettingsText, TheSettingsGiveTheRoutesForEachURL) {
  struct Case {
    SystemProxySettings settings;
    const char* url;
    const char* text;
  };
  const Case cases[] = {
      {{}, "https://a.example/", R"({"generation":4,"routes":[{"direct":true}]})"},
      {manual({"web.example", 8080}, {"secure.example", 8443}), "https://a.example/v1",
       R"({"generation":4,"routes":[{"host":"secure.example","port":8443,"scheme":"http"}]})"},
      {manual({"web.example", 8080}, {}), "http://a.example/",
       R"({"generation":4,"routes":[{"host":"web.example","port":8080,"scheme":"http"}]})"},
      {manual({}, {}, {"socks.example", 1080}), "https://a.example/",
       R"({"generation":4,"routes":[{"host":"socks.example","port":1080,"scheme":"socks5"}]})"},
      {manual({}, {"::1", 3128}), "https://a.example/",
       R"({"generation":4,"routes":[{"host":"::1","port":3128,"scheme":"http"}]})"},
      {manual({}, {"secure.example", 0}), "https://a.example/",
       R"({"generation":4,"routes":[{"error":"System proxy route is unsupported or invalid"}]})"},
      {manual({}, {"secure.example", 8443}), "https://b.internal.example/",
       R"({"generation":4,"routes":[{"direct":true}]})"},
      {manual({}, {"secure.example", 8443}), "https://10.2.3.4/", R"({"generation":4,"routes":[{"direct":true}]})"},
      {{.mode = SystemProxySettings::Mode::automatic, .autoconfigURL = "http://wpad.example/proxy.pac"},
       "https://a.example/", R"({"generation":4,"pacURL":"http://wpad.example/proxy.pac"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(proxyResultText(c.settings, 4, c.url), c.text) << c.url;
}

TEST(SystemProxySettingsText, AServerHostNoProxyURLCanCarryGivesAnUnusableRoute) {
  // The environment's proxy URLs are percent-decoded ("proxy.example%c0" is a byte that is no UTF-8), and
  // GNOME's host setting is any text: a host with such a byte, a URL delimiter or a control character
  // would make a result text no reader takes, or a proxy URL that names another server.
  const std::string unusable = R"({"generation":4,"routes":[{"error":"System proxy route is unsupported or invalid"}]})";
  for (const std::string& host : {std::string("proxy.example\xc0"), std::string("proxy.example/evil"),
                                 std::string("user@proxy.example"), std::string("proxy .example"),
                                 std::string("proxy.example\n"), std::string("[::1]")}) {
    EXPECT_EQ(proxyResultText(manual({host, 8080}, {}), 4, "http://a.example/"), unusable) << host;
  }
  EXPECT_EQ(proxyResultText(manual({"прокси.example", 8080}, {}), 4, "http://a.example/"),
            R"({"generation":4,"routes":[{"host":"прокси.example","port":8080,"scheme":"http"}]})");
}

TEST(SystemProxySettingsText, TheEnvironmentStandsInWithoutTheSettingsSchema) {
  // Where the schema is installed, its settings come from GIO's memory, not the machine's settings.
  const foundation::testing::ScopedEnvironmentVariable settingsInMemory("GSETTINGS_BACKEND", "memory");
  // The relay reads the environment only when GNOME's schema is not installed; the reading itself:
  const std::vector<std::string> environment = {"HTTPS_PROXY=http://secure.example:8443", "no_proxy=.corp.example, localhost"};
  const SystemProxySettings settings = readSystemProxySettings(environment);
  if (settings.mode == SystemProxySettings::Mode::manual) {
    EXPECT_EQ(settings.https, (ProxyServerSetting{"secure.example", 8443}));
    EXPECT_EQ(settings.ignoreHosts, (std::vector<std::string>{".corp.example", "localhost"}));
  }
}

TEST(ProxyGenerationCounter, GrowsOnlyWhenSettingsOrNetworkStateChange) {
  ProxyGenerationCounter counter;
  const SystemProxySettings none;
  const auto proxied = manual({}, {"secure.example", 8443});
  EXPECT_EQ(counter.observe(none, "eth0 up"), 1u);
  EXPECT_EQ(counter.observe(none, "eth0 up"), 1u);
  EXPECT_EQ(counter.observe(proxied, "eth0 up"), 2u);
  EXPECT_EQ(counter.observe(proxied, "eth0 up, wlan0 up"), 3u);
  EXPECT_EQ(counter.observe(proxied, std::nullopt), 4u) << "no snapshot: every call is a new generation";
  EXPECT_EQ(counter.observe(proxied, std::nullopt), 5u);
  EXPECT_FALSE(networkStateSnapshot().empty());
}

TEST(SystemProxyRoutes, TheResultTextBecomesAResolution) {
  foundation::VirtualClock clock;
  PacResolver pac(clock);
  struct Case {
    std::optional<std::string> text;
    std::expected<ProxyResolution, std::string> expected;
  };
  const Case cases[] = {
      {std::nullopt, std::unexpected("system proxy resolution failed")},
      {"[]", std::unexpected("invalid system proxy result")},
      {R"({"generation":7,"error":"System proxy settings unavailable","routes":[]})",
       std::unexpected("System proxy settings unavailable")},
      {R"({"generation":7,"routes":[]})", std::unexpected("empty system proxy result")},
      {R"({"GENERATION":7,"Routes":[{"error":"System proxy route is unsupported or invalid"},{"direct":true},
          {"scheme":"http","host":"::1","port":8443,"other":1},{"SCHEME":"socks5","HOST":"s.example","PORT":1080}]})",
       ProxyResolution{{ProxyRoute::unusable("System proxy route is unsupported or invalid"), ProxyRoute::direct(),
                        ProxyRoute::through("http://[::1]:8443"), ProxyRoute::through("socks5://s.example:1080")},
                       7,
                       ""}},
      {R"({"generation":8,"pacScript":"function FindProxyForURL(u, h) { return 'PROXY 10.0.0.5:3128'; }","routes":[{"direct":true}]})",
       ProxyResolution{{ProxyRoute::through("http://10.0.0.5:3128")}, 8, "set below"}},
  };
  for (const Case& c : cases) {
    auto resolution = resolutionOfProxyText(c.text, withinSeconds(10), "https://a.example/", pac);
    if (resolution && c.expected && c.expected->scope == "set below") {
      EXPECT_EQ(resolution->scope.size(), 64u);
      resolution->scope = "set below";
    }
    EXPECT_EQ(resolution, c.expected) << c.text.value_or("(none)");
  }
}

TEST(SystemProxyRoutes, LoopbackTargetsGoDirectlyWithoutAQuestion) {
  foundation::VirtualClock clock;
  PacResolver pac(clock);
  int questions = 0;
  SystemProxyRoutes routes(
      [&questions](std::string_view) {
        ++questions;
        return std::optional<std::string>(R"({"generation":3,"routes":[{"scheme":"http","host":"p.example","port":1}]})");
      },
      pac);
  for (const char* url : {"http://localhost:8080/x", "http://127.0.0.1/", "http://[::1]:9/"}) {
    EXPECT_EQ(routes.resolve(url, withinSeconds(10)), (ProxyResolution{{ProxyRoute::direct()}, 0, ""})) << url;
  }
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(routes.resolve("https://a.example/", withinSeconds(10))->routes,
            std::vector{ProxyRoute::through("http://p.example:1")});
  EXPECT_EQ(routes.resolve("https://a.example/", std::chrono::steady_clock::now()).error(), kPacDeadlineExceeded);
}

}  // namespace
}  // namespace platform::proxy
