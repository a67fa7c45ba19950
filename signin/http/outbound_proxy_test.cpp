#include "signin/http/outbound_proxy.hpp"

#include <gtest/gtest.h>

#include "foundation/concurrency/virtual_clock.hpp"
#include "signin/http/await_result.hpp"
#include "signin/http/pac_evaluation.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace vaded_http_client {
namespace {

using Decision = SystemProxyDecision;
using Entry = SystemProxyEntry;

// Settings that answer from a script and count the questions.
class ScriptedProxySettings final : public SystemProxySettingsSource {
 public:
  std::optional<std::vector<Entry>> entries;
  int questions = 0;
  std::optional<std::vector<Entry>> proxies_for_url(const std::string&) override {
    ++questions;
    return entries;
  }
};

struct Fixture {
  foundation::VirtualClock clock;
  std::shared_ptr<ScriptedProxySettings> settings = std::make_shared<ScriptedProxySettings>();
  std::shared_ptr<SystemProxyResolver> resolver =
      std::make_shared<SystemProxyResolver>(settings, std::make_shared<RelayPacEvaluator>(), clock);

  HttpClientFactory factory(std::map<std::string, std::string, std::less<>> environment) const {
    return {true, resolver, platform::Environment::of(std::move(environment))};
  }
};

TEST(OutboundProxy, ResolutionUrlKindAndOrigin) {
  EXPECT_EQ(proxy_resolution_url("wss://h:1/p?q"), "https://h:1/p?q");
  EXPECT_EQ(proxy_resolution_url("ws://h/p"), "http://h/p");
  EXPECT_EQ(proxy_resolution_url("WSS://h/"), "WSS://h/");
  EXPECT_EQ(env_proxy_kind_from_request_url("WSS://h/"), EnvProxyKind::SecureWebSocket);
  EXPECT_EQ(env_proxy_kind_from_request_url("ws://h/"), EnvProxyKind::Http);
  EXPECT_EQ(env_proxy_kind_from_request_url("not a url"), EnvProxyKind::OtherScheme);

  EXPECT_EQ(RequestOrigin::parse("http://[::1]:8080/x"), (RequestOrigin{"http", "::1", 8080}));
  EXPECT_EQ(RequestOrigin::parse("https://Mixed.Example/"), (RequestOrigin{"https", "mixed.example", 443}));
  EXPECT_EQ(RequestOrigin::parse("ftp://files.example/"), std::nullopt);
  EXPECT_EQ(RequestOrigin::parse("ftp://files.example:21/"), (RequestOrigin{"ftp", "files.example", 21}));
}

TEST(OutboundProxy, EnvironmentFallbackWhenTheSystemHasNoAnswer) {
  const Decision unavailable = Decision::unavailable(Decision::UnavailableReason::NotDetermined);
  struct Case {
    const char* name;
    EnvProxyKind kind;
    std::map<std::string, std::string, std::less<>> environment;
    OutboundProxyRoute route;
  };
  const Case cases[] = {
      {"wss reads HTTP_PROXY after HTTPS_PROXY", EnvProxyKind::SecureWebSocket, {{"HTTP_PROXY", "http://p:1"}},
       OutboundProxyRoute::proxy("http://p:1", std::nullopt)},
      {"ws ignores HTTPS_PROXY", EnvProxyKind::Http, {{"HTTPS_PROXY", "http://p:1"}}, OutboundProxyRoute::direct()},
      {"empty upper case blocks lower case", EnvProxyKind::Http, {{"HTTP_PROXY", ""}, {"http_proxy", "http://p:1"}},
       OutboundProxyRoute::direct()},
      {"lower case when upper is unset", EnvProxyKind::Http, {{"http_proxy", "http://p:2"}, {"no_proxy", "local"}},
       OutboundProxyRoute::proxy("http://p:2", "local")},
      {"ALL_PROXY for other schemes", EnvProxyKind::OtherScheme, {{"ALL_PROXY", "socks5://s"}},
       OutboundProxyRoute::proxy("socks5://s", std::nullopt)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(route_from_system_decision(c.kind, unavailable, platform::Environment::of(c.environment)), c.route) << c.name;
  }
  EXPECT_EQ(route_from_system_decision(EnvProxyKind::Http, Decision::direct(),
                                       platform::Environment::of({{"HTTP_PROXY", "http://p:1"}})),
            OutboundProxyRoute::direct());
}

TEST(OutboundProxy, PolicyOffAndUrlsWithoutOrigin) {
  Fixture fixture;
  HttpClientFactory off = fixture.factory({{"HTTP_PROXY", "http://p:1"}});
  off.use_outbound_proxy_policy = false;
  EXPECT_EQ(resolve_proxy_route("http://a.example/", off), OutboundProxyRoute::transport_default());
  EXPECT_EQ(resolve_proxy_route("ftp://a.example/", fixture.factory({})), OutboundProxyRoute::direct());
  EXPECT_EQ(fixture.settings->questions, 0);
  EXPECT_EQ(resolve_proxy_route("ftp://a.example:2121/", fixture.factory({})), OutboundProxyRoute::direct());
  EXPECT_EQ(fixture.settings->questions, 1);
}

TEST(SystemProxy, ListReductionAndCacheLifetimes) {
  Fixture fixture;
  const auto decide = [&](std::vector<Entry> entries, const std::string& url) {
    fixture.settings->entries = std::move(entries);
    return fixture.resolver->decision(url);
  };
  EXPECT_EQ(decide({}, "https://a.example/"), Decision::direct());
  EXPECT_EQ(decide({{Entry::Type::Socks, "s", 1080}, {Entry::Type::Http, "proxy.example", 3128}}, "https://b.example/"),
            Decision::proxy("http://proxy.example:3128"));
  EXPECT_EQ(decide({{Entry::Type::Https, "::1", 8080}}, "https://c.example/"), Decision::proxy("http://[::1]:8080"));
  EXPECT_EQ(decide({{Entry::Type::Http, "p", 0}}, "https://d.example/"), Decision::proxy("http://p"));
  EXPECT_EQ(decide({{Entry::Type::Socks, "s", 1080}}, "https://e.example/"),
            Decision::unavailable(Decision::UnavailableReason::UnsupportedProxy));
  const int asked = fixture.settings->questions;
  fixture.settings->entries = std::vector<Entry>{{Entry::Type::Http, "changed", 1}};
  // Within their lifetimes the decisions come from the cache; the unavailable one lasts 5 seconds.
  EXPECT_EQ(fixture.resolver->decision("https://a.example/"), Decision::direct());
  fixture.clock.advance(std::chrono::seconds(5));
  EXPECT_EQ(fixture.resolver->decision("https://e.example/"), Decision::proxy("http://changed:1"));
  EXPECT_EQ(fixture.resolver->decision("https://a.example/other"), Decision::proxy("http://changed:1"));
  EXPECT_EQ(fixture.settings->questions, asked + 2);
  fixture.clock.advance(std::chrono::seconds(55));
  EXPECT_EQ(fixture.resolver->cached_decision("https://a.example/"), std::nullopt);
}

TEST(SystemProxy, CacheKeepsAtMost256Decisions) {
  Fixture fixture;
  fixture.settings->entries = std::vector<Entry>{};
  for (int index = 0; index < 256; ++index) {
    fixture.resolver->decision("https://h" + std::to_string(index) + ".example/");
    fixture.clock.advance(std::chrono::milliseconds(1));
  }
  fixture.resolver->decision("https://new.example/");
  EXPECT_EQ(fixture.resolver->cached_entry_count(), 256u);
  EXPECT_EQ(fixture.resolver->cached_decision("https://h0.example/"), std::nullopt);
  EXPECT_TRUE(fixture.resolver->cached_decision("https://h1.example/").has_value());
  EXPECT_EQ(system_proxy_cache_key("u").size(), 64u);
}

TEST(SystemProxy, PacScriptEntriesDecide) {
  Fixture fixture;
  const auto script = [](const char* body) {
    return Entry{Entry::Type::AutoConfigurationJavaScript, {}, {}, {}, std::string("function FindProxyForURL(u, h) {") + body + "}"};
  };
  struct Case {
    std::vector<Entry> entries;
    Decision decision;
  };
  const Case cases[] = {
      {{script("return 'PROXY pac.example:3128';")}, Decision::proxy("http://pac.example:3128")},
      {{script("return 'DIRECT';")}, Decision::direct()},
      {{script("return 'SOCKS5 s:1';")}, Decision::unavailable(Decision::UnavailableReason::UnsupportedProxy)},
      {{script("throw 1;"), {Entry::Type::Http, "next", 8}}, Decision::proxy("http://next:8")},
      {{script("return h == 'a.example' && u == 'https://a.example/' ? 'DIRECT' : 'PROXY wrong';")}, Decision::direct()},
  };
  RelayPacEvaluator evaluator;
  for (const Case& c : cases) {
    EXPECT_EQ(proxy_array_decision(c.entries, "https://user@a.example/secret?q#f", evaluator),
              c.decision);
  }
}

TEST(OutboundProxy, ClientsSendThroughTheResolvedProxy) {
  stand_ins::LoopbackHttpsServer proxy(std::nullopt, [](const stand_ins::StandInRequest& request) {
    return stand_ins::StandInResponse{.status = 200, .body = "via proxy " + request.target};
  });
  Fixture fixture;
  fixture.settings->entries = std::vector<Entry>{{Entry::Type::Http, "127.0.0.1", proxy.port()}};
  auto client = build_respecting_outbound_proxy_policy({}, fixture.factory({}), "http://backend.example/x", RouteClass::Api);
  ASSERT_TRUE(client.has_value()) << client.error().text();
  const auto response = await_result(client->request("GET", "http://backend.example/x").send());
  ASSERT_TRUE(response.has_value()) << response.error().text();
  EXPECT_EQ(response->body, "via proxy http://backend.example/x");

  const auto invalid = build_for_resolved_route({}, fixture.factory({}), RouteClass::Auth,
                                                OutboundProxyRoute::proxy("http://[bad", std::nullopt));
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error().text(), "Failed to configure outbound proxy selected for auth");
  EXPECT_EQ(configure_builder_for_resolved_route({}, RouteClass::Api, OutboundProxyRoute::proxy("socks5://s", std::nullopt))
                ->proxy_url,
            "socks5://s:1080");
  EXPECT_EQ(configure_builder_for_resolved_route({}, RouteClass::Api, OutboundProxyRoute::proxy("p.example:3128", std::nullopt))
                ->proxy_url,
            "http://p.example:3128");
}

TEST(OutboundProxy, AsynchronousResolutionUsesTheCacheAfterwards) {
  Fixture fixture;
  fixture.settings->entries = std::vector<Entry>{};
  const HttpClientFactory factory = fixture.factory({});
  EXPECT_EQ(factory.cached_proxy_route("https://a.example/"), std::nullopt);
  const auto resolved = await_result(factory.resolve_proxy_route_async("https://a.example/"));
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(*resolved, OutboundProxyRoute::direct());
  EXPECT_EQ(factory.cached_proxy_route("https://a.example/"), OutboundProxyRoute::direct());
}

}  // namespace
}  // namespace vaded_http_client
