#include "signin/http/transport_client.hpp"

#include <gtest/gtest.h>

#include "signin/http/await_result.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"
#include "stand_ins/proxy_server/proxy_server_stand_in.hpp"

namespace vaded_http_client {
namespace {

using stand_ins::LoopbackHttpsServer;
using stand_ins::StandInChunk;
using stand_ins::StandInRequest;
using stand_ins::StandInResponse;
using stand_ins::StandInStreamEnd;

std::shared_ptr<TransportClient> client_through(TransportSettings::ProxyMode mode, std::string proxy_url = {}) {
  TransportSettings settings;
  settings.proxy_mode = mode;
  settings.proxy_url = std::move(proxy_url);
  auto built = TransportClient::build(std::move(settings));
  EXPECT_TRUE(built.has_value());
  return *built;
}

HttpRequest get(std::string url) { return {.method = "GET", .url = std::move(url), .headers = {}, .body = {}, .timeout = {}}; }

TEST(TransportClientTest, AFailureWhileTheBodyIsReadKeepsTheHeadItCameAfter) {
  struct Case {
    const char* name;
    StandInResponse answer;
    std::optional<int> head_status;  // of the kept head; none: no head was kept
  };
  const Case cases[] = {
      {"error answer cut in its body",
       {.status = 503, .headers = {{"X-Request-Id", "req-7"}}, .chunks = {StandInChunk{"{\"error\":"}},
        .streamEnd = StandInStreamEnd::dropConnection},
       503},
      {"success answer cut in its body",
       {.status = 200, .chunks = {StandInChunk{"{\"plan"}}, .streamEnd = StandInStreamEnd::dropConnection},
       200},
      {"dropped before any head", {.dropConnection = true}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpsServer server(std::nullopt, [&](const StandInRequest&) { return c.answer; });
    const auto sent = await_result(client_through(TransportSettings::ProxyMode::none)->exchange(get("http://127.0.0.1:" + std::to_string(server.port()) + "/")));
    ASSERT_FALSE(sent.has_value());
    // The failure stays what the connection did, for callers that judge failures alone.
    EXPECT_EQ(sent.error().kind, TransportError::Kind::request);
    EXPECT_EQ(sent.error().status, std::nullopt);
    const auto& head = sent.error().head_before_body_failure;
    ASSERT_EQ(head.has_value(), c.head_status.has_value());
    if (!head) continue;
    EXPECT_EQ(head->status, *c.head_status);
    if (c.head_status == 503) {
      EXPECT_EQ(head->headers.first("x-request-id"), "req-7");
    }
  }
}

TEST(TransportClientTest, AProxysRefusedTunnelIsNoAnswerOfTheServer) {
  stand_ins::ProxyStandIn proxy({.connectStatus = 407});
  const auto client =
      client_through(TransportSettings::ProxyMode::explicit_proxy, "http://127.0.0.1:" + std::to_string(proxy.port()));
  const auto sent = await_result(client->exchange(get("https://localhost:9/")));
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().head_before_body_failure, std::nullopt) << sent.error().text();
  EXPECT_EQ(proxy.destinations(), std::vector<std::string>{"localhost:9"});
}

}  // namespace
}  // namespace vaded_http_client
