#pragma once
// The replies after which the sign-in server stops, written byte for byte: the status line, the
// caller's headers without any "Connection", "Connection: close", the length, an empty line, the body;
// then the connection is closed.
#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <string>

#include "signin/login_server/request_outcome.hpp"

namespace vaded_login::server {

// A peer that does not read its answer must not hold up the request loop.
inline constexpr auto kResponseWriteTimeout = std::chrono::seconds(30);

void close_connection_quietly(boost::beast::tcp_stream& stream);

// The write's failure, if any; the connection is closed either way.
boost::asio::awaitable<boost::system::error_code> send_response_with_disconnect(boost::beast::tcp_stream& stream,
                                                                                unsigned status, HeaderList headers,
                                                                                const std::string& body);

// The 302 to the hosted success page. The sign-in has ended either way, so a failed write is only
// logged as a warning.
boost::asio::awaitable<void> send_hosted_login_redirect(boost::beast::tcp_stream& stream, const std::string& location);

}  // namespace vaded_login::server
