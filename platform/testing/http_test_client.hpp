#pragma once
// For tests: a plain HTTP/1.1 client that records when each piece of the answer arrived, for servers that
// stream (the relay, above all).
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

struct HttpTestAnswer {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Each body piece as it arrived, with the time since the request was sent.
  std::vector<std::pair<std::chrono::milliseconds, std::string>> pieces;
  std::string failure;  // why the exchange broke off, if it did

  std::string header(std::string_view name) const {
    for (const auto& [fieldName, value] : headers) {
      if (boost::beast::iequals(fieldName, name)) return value;
    }
    return {};
  }
};

inline std::vector<std::pair<std::string, std::string>> relayRequestHeaders(const std::string& token,
                                                                     const std::string& service = "corvane") {
  return {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}, {"X-Corvane-Talvo-Model-Service", service}};
}

// Sends one request on a connection of its own. `declaredLength` overrides the body's own length.
inline HttpTestAnswer postHttpTestRequest(std::uint16_t port, const std::vector<std::pair<std::string, std::string>>& headers,
                               const std::string& body, std::string method = "POST",
                               std::string target = "/llm/v1/responses",
                               std::optional<std::uint64_t> declaredLength = std::nullopt) {
  namespace asio = boost::asio;
  namespace http = boost::beast::http;
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  HttpTestAnswer answer;
  boost::system::error_code error;
  socket.connect({asio::ip::make_address("127.0.0.1"), port}, error);
  if (error) {
    answer.failure = error.message();
    return answer;
  }
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  request += "Content-Length: " + std::to_string(declaredLength.value_or(body.size())) + "\r\n\r\n" + body;
  const auto sent = std::chrono::steady_clock::now();
  asio::write(socket, asio::buffer(request), error);
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  // The parser keeps a reference to its chunk callback.
  auto onPiece = [&](std::uint64_t, std::string_view piece, boost::system::error_code&) {
    answer.pieces.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent),
                               std::string(piece));
    return piece.size();
  };
  parser.on_chunk_body(onPiece);
  boost::beast::flat_buffer buffer;
  http::read(socket, buffer, parser, error);
  if (error) answer.failure = error.message();
  if (parser.is_header_done()) {
    const auto& message = parser.get();
    answer.status = static_cast<int>(message.result_int());
    for (const auto& field : message) answer.headers.emplace_back(field.name_string(), field.value());
    answer.body = message.body();
    for (const auto& piece : answer.pieces) answer.body += piece.second;
  }
  return answer;
}

}  // namespace platform::testing
