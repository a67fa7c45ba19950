#include "signin/login_server/raw_response.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>

#include "signin/http/log_event.hpp"
#include "signin/http/status_text.hpp"

namespace vaded_login::server {

namespace asio = boost::asio;

void close_connection_quietly(boost::beast::tcp_stream& stream) {
  boost::system::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  stream.socket().close(ignored);
}

asio::awaitable<boost::system::error_code> send_response_with_disconnect(boost::beast::tcp_stream& stream,
                                                                         unsigned status, HeaderList headers,
                                                                         const std::string& body) {
  std::string head = "HTTP/1.1 " + vaded_http_client::status_text(status) + "\r\n";
  std::erase_if(headers, [](const auto& header) {
    std::string name = header.first;
    for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name == "connection";
  });
  headers.emplace_back("Connection", "close");
  headers.emplace_back("Content-Length", std::to_string(body.size()));
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  boost::system::error_code error;
  const std::array<asio::const_buffer, 2> buffers = {asio::buffer(head), asio::buffer(body)};
  stream.expires_after(kResponseWriteTimeout);
  co_await asio::async_write(stream, buffers, asio::redirect_error(asio::use_awaitable, error));
  close_connection_quietly(stream);
  co_return error;
}

asio::awaitable<void> send_hosted_login_redirect(boost::beast::tcp_stream& stream, const std::string& location) {
  HeaderList headers;
  headers.emplace_back("Location", location);
  const std::string emptyBody;
  const auto error = co_await send_response_with_disconnect(stream, 302, std::move(headers), emptyBody);
  if (!error) co_return;
  vaded_http_client::write_log_event(vaded_http_client::LogEvent{
      vaded_http_client::LogLevel::warn, "vaded_login::server", "failed to send hosted login redirect: " + error.message(), {}});
}

}  // namespace vaded_login::server
