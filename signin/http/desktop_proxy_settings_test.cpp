#include "signin/http/desktop_proxy_settings.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "signin/http/pac_evaluation.hpp"

namespace vaded_http_client {
namespace {

using Decision = SystemProxyDecision;
using Reason = SystemProxyDecision::UnavailableReason;
using Settings = platform::proxy::SystemProxySettings;

Settings manual(platform::proxy::ProxyServerSetting http, platform::proxy::ProxyServerSetting https,
                platform::proxy::ProxyServerSetting socks = {}) {
  return {.mode = Settings::Mode::manual, .http = std::move(http), .https = std::move(https), .socks = std::move(socks),
          .ignoreHosts = {"localhost", "*.internal.example", "10.0.0.0/8"}};
}

// The decision the process resolver reaches for a URL under these desktop settings (none: no schema).
Decision decision_under(std::optional<Settings> settings, const std::string& url) {
  foundation::VirtualClock clock;
  SystemProxyResolver resolver(std::make_shared<DesktopProxySettings>([settings] { return settings; }),
                               std::make_shared<RelayPacEvaluator>(), clock);
  return resolver.decision(url);
}

TEST(DesktopProxySettings, TheDesktopsSettingsDecideEachURL) {
  foundation::testing::TemporaryDirectory directory;
  const auto script = directory.path() / "proxy.pac";
  std::ofstream(script) << R"(function FindProxyForURL(url, host) { return "PROXY pac.example:3128; DIRECT"; })";
  struct Case {
    const char* name;
    std::optional<Settings> settings;
    const char* url;
    Decision decision;
  };
  const Case cases[] = {
      {"no schema", std::nullopt, "https://a.example/", Decision::unavailable(Reason::NotDetermined)},
      {"mode none", Settings{}, "https://a.example/", Decision::direct()},
      {"https server", manual({"web.example", 8080}, {"secure.example", 8443}), "https://a.example/v1",
       Decision::proxy("http://secure.example:8443")},
      {"http server", manual({"web.example", 8080}, {"secure.example", 8443}), "http://a.example/",
       Decision::proxy("http://web.example:8080")},
      {"no port", manual({}, {"secure.example", 0}), "https://a.example/", Decision::proxy("http://secure.example")},
      {"IPv6 server", manual({}, {"::1", 3128}), "https://a.example/", Decision::proxy("http://[::1]:3128")},
      {"SOCKS only", manual({}, {}, {"socks.example", 1080}), "https://a.example/",
       Decision::unavailable(Reason::UnsupportedProxy)},
      {"SOCKS after the server", manual({}, {"secure.example", 8443}, {"socks.example", 1080}), "https://a.example/",
       Decision::proxy("http://secure.example:8443")},
      {"ignored host", manual({}, {"secure.example", 8443}), "https://b.internal.example/", Decision::direct()},
      {"ignored network", manual({}, {"secure.example", 8443}), "https://10.2.3.4/", Decision::direct()},
      {"no server for the scheme", manual({"web.example", 8080}, {}), "https://a.example/", Decision::direct()},
      {"a host no URL can carry", manual({}, {"user@evil.example", 8443}), "https://a.example/",
       Decision::unavailable(Reason::NotDetermined)},
      {"script", Settings{.mode = Settings::Mode::automatic, .autoconfigURL = "file://" + script.string()},
       "https://a.example/", Decision::proxy("http://pac.example:3128")},
      {"automatic without a script", Settings{.mode = Settings::Mode::automatic}, "https://a.example/",
       Decision::unavailable(Reason::NotDetermined)},
  };
  for (const Case& c : cases) EXPECT_EQ(decision_under(c.settings, c.url), c.decision) << c.name;
}

}  // namespace
}  // namespace vaded_http_client
