// The upstream client's routes against real peers: the maker stand-in over TLS, proxies on loopback
// (HTTP CONNECT and SOCKS4) and a PAC server, all over real sockets.
#include <gtest/gtest.h>

#include <condition_variable>

#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/proxy/system_proxy_routes.hpp"
#include "relay/server/upstream_client.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"
#include "stand_ins/proxy_server/proxy_server_stand_in.hpp"

namespace relay {
namespace {

using namespace std::chrono_literals;
using platform::proxy::ProxyResolution;
using platform::proxy::ProxyRoute;

constexpr std::string_view kRouterHost = "router.corvane-talvo.invalid";

struct Outcome {
  int status = 0;
  std::string body;
  std::optional<UpstreamFailure> failure;
};

// Sends one request and waits for its whole answer or failure. The wake-up state is shared with the
// client's thread, which may still be inside the wake call after the end was taken.
Outcome roundTrip(UpstreamClient& client) {
  struct WakeUp {
    std::mutex mutex;
    std::condition_variable woken;
    bool pending = false;
  };
  const auto wakeUp = std::make_shared<WakeUp>();
  auto exchange = std::make_shared<UpstreamExchange>([wakeUp] {
    const std::lock_guard lock(wakeUp->mutex);
    wakeUp->pending = true;
    wakeUp->woken.notify_all();
  });
  UpstreamRequest request{"https://" + std::string(kRouterHost) + "/llm/v1/responses", {}, R"({"model":"m"})"};
  request.headers.add("Content-Type", "application/json");
  const auto ticket = client.start(std::move(request), exchange);
  Outcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (;;) {
    bool resume = false;
    auto event = exchange->take(resume);
    if (resume) client.resume(ticket);
    if (!event) {
      std::unique_lock lock(wakeUp->mutex);
      if (!wakeUp->woken.wait_until(lock, deadline, [&] { return wakeUp->pending; })) {
        outcome.failure = UpstreamFailure{"test timed out"};
        return outcome;
      }
      wakeUp->pending = false;
      continue;
    }
    if (auto* head = std::get_if<UpstreamHead>(&*event)) outcome.status = head->status;
    if (auto* data = std::get_if<UpstreamData>(&*event)) outcome.body += data->bytes;
    if (auto* end = std::get_if<UpstreamEnd>(&*event)) {
      outcome.failure = end->failure;
      return outcome;
    }
  }
}

struct UpstreamProxyRoutes : ::testing::Test {
  stand_ins::MakerModelServiceStandIn maker;
  std::mutex mutex;
  std::vector<ProxyResolution> resolutions;  // handed out in turn; the last one stays
  std::size_t asked = 0;

  UpstreamClientSettings settings() {
    UpstreamClientSettings settings;
    settings.connectTo = {std::string(kRouterHost) + ":443:127.0.0.1:" + std::to_string(maker.port())};
    settings.certificateAuthorityFile = stand_ins::testCaCertificate();
    settings.routes = [this](const std::string&) -> std::expected<ProxyResolution, std::string> {
      const std::lock_guard lock(mutex);
      return resolutions.at(std::min(asked++, resolutions.size() - 1));
    };
    return settings;
  }
  static std::string makerDestination(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }
};

ProxyRoute httpProxy(std::uint16_t port) { return ProxyRoute::through("http://127.0.0.1:" + std::to_string(port)); }
ProxyRoute socks4Proxy(std::uint16_t port) { return ProxyRoute::through("socks4://127.0.0.1:" + std::to_string(port)); }

TEST_F(UpstreamProxyRoutes, AFailingProxyFallsBackAndIsTriedLastAfterwards) {
  stand_ins::ProxyStandIn refusingSocks({.kind = stand_ins::ProxyStandInOptions::Kind::socks4, .socksReply = 91});
  stand_ins::ProxyStandIn tunnel;
  resolutions = {{{socks4Proxy(refusingSocks.port()), httpProxy(tunnel.port())}, 1, ""}};
  UpstreamClient client(settings());

  const auto first = roundTrip(client);
  ASSERT_FALSE(first.failure) << first.failure->text;
  EXPECT_EQ(first.status, 200);
  EXPECT_NE(first.body.find("response.completed"), std::string::npos);
  EXPECT_EQ(refusingSocks.destinations(), std::vector{makerDestination(maker.port())});
  EXPECT_EQ(tunnel.destinations(), std::vector{makerDestination(maker.port())});

  const auto second = roundTrip(client);
  ASSERT_FALSE(second.failure) << second.failure->text;
  EXPECT_EQ(refusingSocks.destinations().size(), 1u) << "the failed proxy now goes last";
  EXPECT_EQ(tunnel.destinations().size(), 1u) << "the tunnel's connection is used again";
  EXPECT_EQ(maker.requests().size(), 2u);

  // New proxy settings or network state: what was learnt is forgotten, the source's order holds again.
  {
    const std::lock_guard lock(mutex);
    resolutions.push_back({resolutions.front().routes, 2, ""});
  }
  const auto third = roundTrip(client);
  ASSERT_FALSE(third.failure) << third.failure->text;
  EXPECT_EQ(refusingSocks.destinations().size(), 2u);
  EXPECT_EQ(maker.requests().size(), 3u);
}

TEST_F(UpstreamProxyRoutes, RefusalsThatAreNotTheRoutesOwnDoNotFallBack) {
  stand_ins::ProxyStandIn demandsLogin({.connectStatus = 407});
  stand_ins::ProxyStandIn unreachable({.kind = stand_ins::ProxyStandInOptions::Kind::socks4, .socksReply = 92});
  struct Case {
    std::vector<ProxyRoute> routes;
    std::string failure;
  };
  const Case cases[] = {
      {{httpProxy(demandsLogin.port()), ProxyRoute::direct()}, "proxy CONNECT rejected: HTTP 407 Proxy Authentication Required"},
      {{socks4Proxy(unreachable.port()), ProxyRoute::direct()}, "SOCKS4 proxy could not reach destination"},
      {{ProxyRoute::unusable("System proxy route is unsupported or invalid"), ProxyRoute::direct()},
       "System proxy route is unsupported or invalid"},
      {{}, "no system proxy candidates"},
  };
  for (const Case& c : cases) {
    resolutions = {{c.routes, 1, ""}};
    asked = 0;
    UpstreamClient client(settings());
    const auto outcome = roundTrip(client);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->text, c.failure);
  }
  EXPECT_TRUE(maker.requests().empty()) << "no request fell back to the direct route";
}

TEST_F(UpstreamProxyRoutes, OnlyTheHttpsProxysOwnCertificateFallsBack) {
  // An "https" proxy whose certificate no trusted authority vouches for: the next route carries it.
  stand_ins::ProxyStandIn untrustedProxy({.tlsCertificateFile = stand_ins::testCaFile("other_ca.pem"),
                                          .tlsKeyFile = stand_ins::testCaFile("other_ca.key")});
  stand_ins::ProxyStandIn tunnel;
  resolutions = {{{ProxyRoute::through("https://127.0.0.1:" + std::to_string(untrustedProxy.port())),
                   httpProxy(tunnel.port())},
                  1,
                  ""}};
  {
    UpstreamClient client(settings());
    const auto outcome = roundTrip(client);
    ASSERT_FALSE(outcome.failure) << outcome.failure->text;
    EXPECT_TRUE(untrustedProxy.destinations().empty());
    EXPECT_EQ(tunnel.destinations().size(), 1u);
  }

  // A trusted "https" proxy carries the request itself.
  stand_ins::ProxyStandIn trustedProxy({.tlsCertificateFile = stand_ins::testCaFile("server.pem"),
                                        .tlsKeyFile = stand_ins::testCaFile("server.key")});
  resolutions = {{{ProxyRoute::through("https://127.0.0.1:" + std::to_string(trustedProxy.port()))}, 1, ""}};
  asked = 0;
  {
    UpstreamClient client(settings());
    const auto outcome = roundTrip(client);
    ASSERT_FALSE(outcome.failure) << outcome.failure->text;
    EXPECT_EQ(trustedProxy.destinations(), std::vector{makerDestination(maker.port())});
  }

  // The upstream's own certificate failing behind a working proxy does not fall back.
  stand_ins::ProxyStandIn second;
  resolutions = {{{httpProxy(tunnel.port()), httpProxy(second.port())}, 1, ""}};
  asked = 0;
  UpstreamClientSettings distrusting = settings();
  distrusting.certificateAuthorityFile = stand_ins::testCaFile("other_ca.pem");
  UpstreamClient client(distrusting);
  const auto outcome = roundTrip(client);
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_EQ(tunnel.destinations().size(), 2u);
  EXPECT_TRUE(second.destinations().empty()) << outcome.failure->text;
  EXPECT_EQ(maker.requests().size(), 2u);
}

TEST_F(UpstreamProxyRoutes, WhenEveryRouteFailsTheLastFailureIsReported) {
  const auto refusedA = stand_ins::refusingLoopbackPort();
  const auto refusedB = stand_ins::refusingLoopbackPort();
  resolutions = {{{httpProxy(refusedA), socks4Proxy(refusedB)}, 1, ""}};
  UpstreamClient client(settings());
  const auto outcome = roundTrip(client);
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_NE(outcome.failure->text.find(std::to_string(refusedB)), std::string::npos) << outcome.failure->text;
  EXPECT_TRUE(maker.requests().empty());
}

TEST_F(UpstreamProxyRoutes, AProxyChosenByAPacScriptCarriesTheRequest) {
  stand_ins::ProxyStandIn tunnel;
  stand_ins::LoopbackHttpsServer pacServer(std::nullopt, [&tunnel](const stand_ins::StandInRequest&) {
    return stand_ins::StandInResponse{
        .status = 200,
        .body = "function FindProxyForURL(url, host) {\n"
                "  if (url == 'https://router.corvane-talvo.invalid/' && host == 'router.corvane-talvo.invalid')\n"
                "    return 'PROXY 127.0.0.1:" + std::to_string(tunnel.port()) + "; DIRECT';\n"
                "  return 'DIRECT';\n"
                "}\n"};
  });
  const foundation::SystemClock clock;
  platform::proxy::PacResolver scripts(clock);
  const std::string pacURL = "http://127.0.0.1:" + std::to_string(pacServer.port()) + "/wpad.dat";
  platform::proxy::SystemProxyRoutes system(
      [&pacURL](std::string_view) { return std::optional<std::string>(R"({"generation":1,"pacURL":")" + pacURL + "\"}"); },
      scripts);
  UpstreamClientSettings configured = settings();
  configured.routes = [&system](const std::string& url) {
    return system.resolve(url, std::chrono::steady_clock::now() + foundation::testing::kWaitLimit);
  };
  UpstreamClient client(configured);
  for (int i = 0; i < 2; ++i) {
    const auto outcome = roundTrip(client);
    ASSERT_FALSE(outcome.failure) << outcome.failure->text;
    EXPECT_EQ(outcome.status, 200);
  }
  EXPECT_EQ(tunnel.destinations(), std::vector{makerDestination(maker.port())});
  EXPECT_EQ(pacServer.requests().size(), 1u) << "the script is downloaded once";
  EXPECT_EQ(maker.requests().size(), 2u);
}

}  // namespace
}  // namespace relay
