// The proxy stand-in over real loopback sockets: a client whose tunnel's destination goes away learns it,
// even while it is blocked on bytes the proxy never read.
#include "stand_ins/proxy_server/proxy_server_stand_in.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/testing/eventually.hpp"

namespace stand_ins {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

int remainingMilliseconds(Clock::time_point until) {
  return static_cast<int>(std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count()));
}

// Whether `events` came on `socket` before `until`.
bool pollUntil(int socket, short events, Clock::time_point until) {
  pollfd watched{socket, events, 0};
  return poll(&watched, 1, remainingMilliseconds(until)) == 1;
}

// Sends without blocking until the bytes stop moving: a destination that reads nothing has filled every
// buffer between them once no room comes back for half a second.
void fillTunnel(int client, Clock::time_point until) {
  const std::string piece(65536, 'x');
  while (Clock::now() < until) {
    if (send(client, piece.data(), piece.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) continue;
    ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);
    pollfd writable{client, POLLOUT, 0};
    if (poll(&writable, 1, 500) == 0) return;
  }
  FAIL() << "the tunnel took bytes for a whole minute";
}

// The error the client's connection ends with, or 0 when none came before `until`: an orderly end of the
// other side alone is no answer, since the client's own bytes may still wait for a window.
int connectionError(int client, Clock::time_point until) {
  short watched = POLLIN | POLLOUT;
  const std::string piece(4096, 'y');
  char buffer[65536];
  while (Clock::now() < until) {
    if (!pollUntil(client, watched, until)) return 0;
    const ssize_t received = recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    if (received == 0) watched = POLLOUT;
    if (send(client, piece.data(), piece.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN &&
        errno != EWOULDBLOCK) {
      return errno;
    }
  }
  return 0;
}

TEST(ProxyStandIn, AClientBlockedOnBytesTheProxyNeverReadLearnsThatItsDestinationReset) {
  const auto until = Clock::now() + foundation::testing::kWaitLimit;
  asio::io_context io;
  tcp::acceptor destination(io, {asio::ip::make_address("127.0.0.1"), 0});
  ProxyStandIn proxy;

  tcp::socket client(io);
  client.connect({asio::ip::make_address("127.0.0.1"), proxy.port()});
  const std::string target = "127.0.0.1:" + std::to_string(destination.local_endpoint().port());
  asio::write(client, asio::buffer("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n"));
  ASSERT_TRUE(pollUntil(destination.native_handle(), POLLIN, until)) << "the proxy never connected to the destination";
  tcp::socket accepted = destination.accept();
  std::string answer;
  while (!answer.ends_with("\r\n\r\n") && pollUntil(client.native_handle(), POLLIN, until)) {
    char byte = 0;
    if (recv(client.native_handle(), &byte, 1, 0) != 1) break;
    answer.push_back(byte);
  }
  ASSERT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;

  fillTunnel(client.native_handle(), until);
  accepted.set_option(asio::socket_base::linger(true, 0));
  accepted.close();

  const int error = connectionError(client.native_handle(), until);
  EXPECT_TRUE(error == ECONNRESET || error == EPIPE) << (error == 0 ? "no end reached the client" : std::strerror(error));
}

}  // namespace
}  // namespace stand_ins
