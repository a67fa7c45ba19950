#include "signin/oauth/client_identity.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdlib>
#include <map>

#include "foundation/concurrency/system_clock.hpp"
#include "signin/http/await_result.hpp"
#include "signin/http/desktop_proxy_settings.hpp"
#include "signin/http/pac_evaluation.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace vaded_login::auth::default_client {
namespace {

TEST(ClientIdentityTest, HeaderValuesOriginatorAndUserAgent) {
  EXPECT_TRUE(is_valid_header_value("tab\tand \xC3\xA9"));
  EXPECT_TRUE(is_valid_header_value(""));
  EXPECT_FALSE(is_valid_header_value("line\nfeed"));
  EXPECT_FALSE(is_valid_header_value("del\x7F"));

  ::unsetenv("VADED_INTERNAL_ORIGINATOR_OVERRIDE");
  EXPECT_EQ(originator(), (Originator{"vaded_cli_rs", "vaded_cli_rs"}));
  ::setenv("VADED_INTERNAL_ORIGINATOR_OVERRIDE", "bad\noriginator", 1);
  EXPECT_EQ(get_originator_value(std::nullopt).value, "vaded_cli_rs");
  ::unsetenv("VADED_INTERNAL_ORIGINATOR_OVERRIDE");

  const std::string agent = get_vaded_user_agent("xterm/1");
  EXPECT_TRUE(agent.starts_with("vaded_cli_rs/0.156.0 (")) << agent;
  EXPECT_TRUE(agent.ends_with(") xterm/1")) << agent;
  const std::string sanitized = get_vaded_user_agent("t\x01\xC3\xA9");
  EXPECT_TRUE(sanitized.ends_with(") t__")) << sanitized;

  const auto headers = default_headers("xterm/1");
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].first, "originator");
  EXPECT_EQ(headers[1], (std::pair<std::string, std::string>{"user-agent", agent}));
}

// The credential layer's requests name the program and honour the sandbox's no-proxy rule.
TEST(ClientIdentityTest, TheCredentialClientCarriesTheDefaultHeadersAndSkipsProxiesInTheSandbox) {
  stand_ins::LoopbackHttpsServer server(stand_ins::testServerIdentity(), [](const stand_ins::StandInRequest&) {
    return stand_ins::StandInResponse{.body = "{}"};
  });
  // A proxy that is not there: a request routed through it fails.
  const std::uint16_t deadProxyPort = [] {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor holder(io, {boost::asio::ip::address_v4::loopback(), 0});
    return holder.local_endpoint().port();
  }();
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/whoami";
  // In the process's environment too, which the transport reads when left to find its own way.
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(deadProxyPort);
  ::setenv("HTTPS_PROXY", deadProxy.c_str(), 1);
  const struct {
    std::optional<std::string> sandbox;
    bool direct;
  } cases[] = {{std::nullopt, false}, {"seatbelt", true}, {"Seatbelt", false}, {" seatbelt", false}};
  // No desktop proxy settings, whatever this machine's desktop says: the environment decides.
  const foundation::SystemClock clock;
  const auto resolver = std::make_shared<vaded_http_client::SystemProxyResolver>(
      std::make_shared<vaded_http_client::DesktopProxySettings>([] { return std::nullopt; }),
      std::make_shared<vaded_http_client::RelayPacEvaluator>(), clock);
  for (const auto& [sandbox, direct] : cases) {
    std::map<std::string, std::string, std::less<>> environment = {
        {"VADED_CA_CERTIFICATE", stand_ins::testCaCertificate()},
        {"HTTPS_PROXY", deadProxy}};
    if (sandbox) environment.emplace("VADED_SANDBOX", *sandbox);
    const auto pool = create_client_for_route(
        {true, resolver, platform::Environment::of(std::move(environment))});
    const auto answered = vaded_http_client::await_result(pool.request("GET", url).send());
    EXPECT_EQ(answered.has_value(), direct) << sandbox.value_or("(unset)");
  }
  ::unsetenv("HTTPS_PROXY");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("originator"), "vaded_cli_rs");
  const auto agent = requests[0].header("user-agent");
  ASSERT_TRUE(agent.has_value());
  EXPECT_TRUE(agent->starts_with("vaded_cli_rs/0.156.0 (")) << *agent;
}

}  // namespace
}  // namespace vaded_login::auth::default_client
