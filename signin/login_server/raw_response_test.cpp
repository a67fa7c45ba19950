#include "signin/login_server/raw_response.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_future.hpp>

#include <vector>

#include "signin/http/log_event.hpp"

namespace vaded_login::server {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// A loopback connection: the browser's end and the server's end.
struct Connection {
  asio::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
  tcp::socket browser{io};
  std::optional<boost::beast::tcp_stream> server;

  Connection() {
    browser.connect(acceptor.local_endpoint());
    server.emplace(acceptor.accept());
  }

  // The browser goes away with a reset, and the server has seen it before it answers.
  void resetByBrowser() {
    const ::linger abort{1, 0};
    ::setsockopt(browser.native_handle(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    browser.close();
    auto seen = asio::co_spawn(
        io,
        [this]() -> asio::awaitable<void> {
          char byte = 0;
          boost::system::error_code error;
          co_await server->async_read_some(asio::buffer(&byte, 1), asio::redirect_error(asio::use_awaitable, error));
        },
        asio::use_future);
    io.run();
    io.restart();
    seen.get();
  }

  void redirect(const std::string& location) {
    auto sent = asio::co_spawn(io, send_hosted_login_redirect(*server, location), asio::use_future);
    io.run();
    sent.get();
  }

  std::string readByBrowser() {
    std::string bytes;
    boost::system::error_code ended;
    asio::read(browser, asio::dynamic_buffer(bytes), ended);
    return bytes;
  }
};

struct CapturedEvents {
  std::vector<vaded_http_client::LogEvent> events;
  vaded_http_client::LogSink previous =
      vaded_http_client::set_log_sink([this](const vaded_http_client::LogEvent& event) { events.push_back(event); });
  ~CapturedEvents() { vaded_http_client::set_log_sink(std::move(previous)); }
};

TEST(HostedLoginRedirectTest, WritesFourLinesAndWarnsOnlyWhenTheBrowserIsGone) {
  {
    CapturedEvents captured;
    Connection connection;
    connection.redirect("https://hosted.example/done");
    EXPECT_EQ(connection.readByBrowser(),
              "HTTP/1.1 302 Found\r\nLocation: https://hosted.example/done\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    EXPECT_TRUE(captured.events.empty());
  }
  CapturedEvents captured;
  Connection connection;
  connection.resetByBrowser();
  connection.redirect("https://hosted.example/done");
  ASSERT_EQ(captured.events.size(), 1u);
  EXPECT_EQ(captured.events[0].level, vaded_http_client::LogLevel::warn);
  EXPECT_EQ(captured.events[0].target, "vaded_login::server");
  EXPECT_TRUE(captured.events[0].message.starts_with("failed to send hosted login redirect: "))
      << captured.events[0].message;
}

}  // namespace
}  // namespace vaded_login::server
