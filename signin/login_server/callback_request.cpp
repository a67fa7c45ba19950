#include "signin/login_server/callback_request.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace vaded_login::server {

std::optional<std::string> parse_callback_request_target(std::string_view bytes) {
  boost::beast::http::request_parser<boost::beast::http::string_body> parser;
  parser.header_limit(kCallbackRequestHeaderLimit);
  parser.body_limit(kCallbackRequestBodyLimit);
  parser.eager(true);
  boost::beast::error_code error;
  parser.put(boost::asio::buffer(bytes.data(), bytes.size()), error);
  if (!error && !parser.is_done()) parser.put_eof(error);
  if (error || !parser.is_done()) return std::nullopt;
  return std::string(parser.get().target());
}

}  // namespace vaded_login::server
