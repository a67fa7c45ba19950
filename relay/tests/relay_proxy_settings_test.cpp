// The relay program reaching the maker stand-in through the proxy of the system's settings: GNOME's
// settings (a key file backend in a temporary configuration folder) or, without the settings schema,
// the environment. Real processes, a real CONNECT proxy on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/testing/http_test_client.hpp"
#include "relay/tests/relay_process.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"
#include "stand_ins/proxy_server/proxy_server_stand_in.hpp"

namespace relay::testing {
namespace {

using platform::testing::HttpTestAnswer;
using platform::testing::postHttpTestRequest;
using platform::testing::relayRequestHeaders;

const std::string kProxiedBody = R"({"model":"nlm-6-astra","input":"hi"})";

struct ProxySettingsCase {
  const char* name;
  // The relay's extra environment for a proxy on this port, with its files under `home`.
  std::vector<std::string> (*environment)(const std::filesystem::path& home, std::uint16_t proxyPort);
};

std::vector<std::string> gnomeSettings(const std::filesystem::path& home, std::uint16_t proxyPort) {
  std::filesystem::create_directories(home / "glib-2.0" / "settings");
  std::ofstream(home / "glib-2.0" / "settings" / "keyfile")
      << "[system/proxy]\nmode='manual'\n\n[system/proxy/https]\nhost='127.0.0.1'\nport=" << proxyPort << "\n";
  return {"GSETTINGS_BACKEND=keyfile", "XDG_CONFIG_HOME=" + home.string()};
}

std::vector<std::string> environmentWithoutSchema(const std::filesystem::path& home, std::uint16_t proxyPort) {
  std::filesystem::create_directories(home / "no-schemas");
  return {"XDG_DATA_DIRS=" + (home / "no-schemas").string(), "https_proxy=http://127.0.0.1:" + std::to_string(proxyPort)};
}

TEST(RelayProxySettings, RequestsLeaveThroughTheSystemsProxy) {
  const ProxySettingsCase cases[] = {{"GSettings", &gnomeSettings}, {"environment", &environmentWithoutSchema}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stand_ins::MakerModelServiceStandIn maker;
    stand_ins::ProxyStandIn proxy;
    foundation::testing::TemporaryDirectory home;
    RelayProcess relay({maker.port(), maker.port()}, {"--upstream-base-url", makerBaseURL(), "--service-name", "corvane-talvo"},
                       c.environment(home.path(), proxy.port()));
    const auto port = relay.readyWithMakerCredential();
    ASSERT_TRUE(port.has_value());
    const HttpTestAnswer answer = postHttpTestRequest(*port, relayRequestHeaders(kMakerToken), kProxiedBody);
    ASSERT_EQ(answer.status, 200) << answer.body << answer.failure;
    EXPECT_EQ(proxy.destinations(), std::vector{"127.0.0.1:" + std::to_string(maker.port())});
    ASSERT_EQ(maker.requests().size(), 1u);
    EXPECT_EQ(maker.requests().front().body, kProxiedBody);
  }
}

TEST(RelayProxySettings, AProxyThatRefusesTheTunnelFailsTheRequestWithItsStatus) {
  stand_ins::MakerModelServiceStandIn maker;
  stand_ins::ProxyStandIn proxy({.connectStatus = 407});
  foundation::testing::TemporaryDirectory home;
  RelayProcess relay({maker.port(), maker.port()}, {"--upstream-base-url", makerBaseURL(), "--service-name", "corvane-talvo"},
                     gnomeSettings(home.path(), proxy.port()));
  const auto port = relay.readyWithMakerCredential();
  ASSERT_TRUE(port.has_value());
  const HttpTestAnswer answer = postHttpTestRequest(*port, relayRequestHeaders(kMakerToken), kProxiedBody);
  EXPECT_EQ(answer.status, 502) << answer.body;
  EXPECT_NE(answer.body.find("proxy CONNECT rejected: HTTP 407 Proxy Authentication Required"), std::string::npos)
      << answer.body;
  EXPECT_TRUE(maker.requests().empty());
}

}  // namespace
}  // namespace relay::testing
