// The fixed callback ports 1455 and 1457: the takeover of an older sign-in and the fallback. These tests
// hold the ports, so they run one at a time (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include "foundation/testing/build_paths.hpp"
#include "signin/login_server/login_server.hpp"
#include "signin/login_server/testing/login_server_harness.hpp"
#include "stand_ins/oauth_issuer/stand_in_issuer.hpp"

namespace vaded_login::server {
namespace {

using boost::asio::ip::tcp;
using testing::LoginServerHarness;

// A listener that never answers, as a foreign program holding the port would.
tcp::acceptor holdPort(boost::asio::io_context& io, std::uint16_t port) {
  tcp::acceptor acceptor(io);
  acceptor.open(tcp::v4());
  // Connections of the test before may still linger on the port; they must not stop this holder.
  acceptor.set_option(tcp::acceptor::reuse_address(true));
  acceptor.bind(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
  acceptor.listen();
  return acceptor;
}

TEST(CallbackPortsTest, ANewerSignInTakesThePortFromAnOlderOne) {
  stand_ins::StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"), {});
  LoginServerHarness harness;
  ServerOptions olderOptions = harness.options(issuer.base_url());
  olderOptions.port = kDefaultCallbackPort;
  auto older = harness.start(olderOptions);
  ASSERT_TRUE(older.has_value()) << older.error().message;
  ASSERT_EQ(older->actual_port(), kDefaultCallbackPort);

  auto newer = harness.start(olderOptions);
  ASSERT_TRUE(newer.has_value()) << newer.error().message;
  EXPECT_EQ(newer->actual_port(), kDefaultCallbackPort);
  EXPECT_NE(newer->auth_url().find("redirect_uri=http%3A%2F%2Flocalhost%3A1455%2Fauth%2Fcallback"), std::string::npos);
  EXPECT_EQ(harness.result(*older),
            std::optional<LoginResult>(std::unexpected(IoError{IoError::Kind::Interrupted, "Login cancelled"})));
  newer->cancel_handle().cancel();
  EXPECT_TRUE(harness.result(*newer).has_value());
}

TEST(CallbackPortsTest, AForeignHolderOfTheDefaultPortMovesTheServerToTheFallbackPort) {
  boost::asio::io_context io;
  const tcp::acceptor held = holdPort(io, kDefaultCallbackPort);
  LoginServerHarness harness;
  ServerOptions options = harness.options("http://127.0.0.1:9");
  options.port = kDefaultCallbackPort;
  const auto started = std::chrono::steady_clock::now();
  auto server = harness.start(options);
  ASSERT_TRUE(server.has_value()) << server.error().message;
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1900));
  EXPECT_EQ(server->actual_port(), kFallbackCallbackPort);
  EXPECT_NE(server->auth_url().find("localhost%3A1457%2Fauth%2Fcallback"), std::string::npos);
  server->cancel_handle().cancel();
  EXPECT_TRUE(harness.result(*server).has_value());
}

TEST(CallbackPortsTest, BothPortsHeldOrAnotherHeldPortFailTheStart) {
  boost::asio::io_context io;
  const tcp::acceptor heldDefault = holdPort(io, kDefaultCallbackPort);
  const tcp::acceptor heldFallback = holdPort(io, kFallbackCallbackPort);
  LoginServerHarness harness;
  ServerOptions options = harness.options("http://127.0.0.1:9");
  options.port = kDefaultCallbackPort;
  EXPECT_EQ(harness.start(options).error(), (IoError{IoError::Kind::AddrInUse, "Port 127.0.0.1:1457 is already in use"}));
  options.port = kFallbackCallbackPort;
  EXPECT_EQ(harness.start(options).error(), (IoError{IoError::Kind::AddrInUse, "Port 127.0.0.1:1457 is already in use"}));
}

}  // namespace
}  // namespace vaded_login::server
