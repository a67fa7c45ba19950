#include "app/account/native_sign_in/callback_request_exchange.hpp"

#include <array>
#include <set>
#include <string_view>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/system/system_error.hpp>

#include "app/shared_values/account/corvane_callback_token_shape.hpp"
#include "foundation/concurrency/deadline.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

namespace http = boost::beast::http;
using Failure = CorvaneAuthenticationFailure;

constexpr std::size_t kCallbackReceiveChunk = 8'192;
constexpr std::size_t kCallbackRequestLimit = 65'536;
constexpr auto kCallbackRequestReadTime = std::chrono::seconds(15);

struct CallbackRequest {
  std::string method;
  std::string path;
  std::string host;
  std::string origin;
  std::string contentType;  // lower case
  std::string body;
};

Failure callbackTooLarge() { return Failure::callbackRequestTooLarge(static_cast<std::int64_t>(kCallbackRequestLimit)); }

std::string lowercased(std::string_view text) {
  std::string lower(text);
  for (char& character : lower) {
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  }
  return lower;
}

// The rules the parser does not apply itself, checked once the head is in: HTTP/1.1 only, no field
// twice, no transfer coding, a body length only for POST and within the request limit.
std::optional<Failure> headRuleBroken(const http::request_parser<http::string_body>& parser, std::size_t headBytes) {
  const auto& request = parser.get();
  if (request.version() != 11) return Failure::callbackRequestInvalid();
  std::set<std::string> names;
  for (const auto& field : request) {
    if (!names.insert(lowercased(field.name_string())).second) return Failure::callbackRequestInvalid();
  }
  if (names.contains("transfer-encoding")) return Failure::callbackRequestInvalid();
  const auto declared = parser.content_length();
  if (request.method_string() == "POST") {
    if (!declared) return Failure::callbackRequestInvalid();
    if (headBytes + *declared > kCallbackRequestLimit) return callbackTooLarge();
  } else if (declared && *declared != 0) {
    return Failure::callbackRequestInvalid();
  }
  return std::nullopt;
}

boost::asio::awaitable<std::expected<CallbackRequest, Failure>> readCallbackRequest(
    boost::asio::ip::tcp::socket& connection) {
  http::request_parser<http::string_body> parser;
  parser.eager(true);
  parser.header_limit(kCallbackRequestLimit);
  parser.body_limit(kCallbackRequestLimit);
  std::string received;
  std::size_t parsed = 0;
  bool headChecked = false;
  std::array<char, kCallbackReceiveChunk> chunk{};
  for (;;) {
    const auto [error, count] =
        co_await connection.async_read_some(boost::asio::buffer(chunk), boost::asio::as_tuple(boost::asio::use_awaitable));
    if (error == boost::asio::error::operation_aborted) throw boost::system::system_error(error);
    if (error == boost::asio::error::eof) co_return std::unexpected(Failure::callbackRequestInvalid());
    if (error) co_return std::unexpected(Failure::callbackReadFailed(error.value()));
    received.append(chunk.data(), count);
    if (received.size() > kCallbackRequestLimit) co_return std::unexpected(callbackTooLarge());
    while (parsed < received.size() && !parser.is_done()) {
      boost::beast::error_code parseError;
      const std::size_t used =
          parser.put(boost::asio::buffer(received.data() + parsed, received.size() - parsed), parseError);
      parsed += used;
      if (parseError == http::error::need_more) break;
      if (parseError == http::error::body_limit || parseError == http::error::header_limit) {
        co_return std::unexpected(callbackTooLarge());
      }
      if (parseError) co_return std::unexpected(Failure::callbackRequestInvalid());
      if (parser.is_header_done() && !headChecked) {
        headChecked = true;
        const std::size_t headBytes = received.find("\r\n\r\n") + 4;
        if (auto broken = headRuleBroken(parser, headBytes)) co_return std::unexpected(std::move(*broken));
      }
      if (used == 0) break;
    }
    if (parser.is_done()) {
      // Nothing may follow the request on the connection.
      if (parsed != received.size()) co_return std::unexpected(Failure::callbackRequestInvalid());
      const auto& request = parser.get();
      co_return CallbackRequest{std::string(request.method_string()),
                                std::string(request.target()),
                                std::string(request[http::field::host]),
                                std::string(request[http::field::origin]),
                                lowercased(request[http::field::content_type]),
                                request.body()};
    }
  }
}

struct CallbackAnswer {
  std::string_view status;
  std::string_view body;
};
constexpr CallbackAnswer kNoContent{"204 No Content", ""};
constexpr CallbackAnswer kAccepted{"200 OK", R"({"ok":true})"};
constexpr CallbackAnswer kForbidden{"403 Forbidden", R"({"ok":false})"};
constexpr CallbackAnswer kUnsupportedMediaType{"415 Unsupported Media Type", R"({"ok":false})"};
constexpr CallbackAnswer kBadRequest{"400 Bad Request", R"({"ok":false})"};
constexpr CallbackAnswer kMethodNotAllowed{"405 Method Not Allowed", R"({"ok":false})"};

std::string callbackResponseBytes(const CallbackAnswer& answer) {
  std::string bytes = "HTTP/1.1 " + std::string(answer.status) + "\r\n";
  bytes += "Content-Type: application/json; charset=utf-8\r\n";
  bytes += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  bytes += "Access-Control-Allow-Origin: *\r\n";
  bytes += "Access-Control-Allow-Methods: POST, OPTIONS\r\n";
  bytes += "Access-Control-Allow-Headers: Content-Type\r\n";
  bytes += "Access-Control-Allow-Private-Network: true\r\n";
  bytes += "Cache-Control: no-store\r\n";
  bytes += "Connection: close\r\n\r\n";
  bytes += answer.body;
  return bytes;
}

// What a request deserves: its answer, and the token or the rejection it stands for.
struct RoutedCallback {
  CallbackAnswer answer;
  std::optional<Failure> rejection;
  std::optional<std::string> token;
};

struct CallbackBody {
  std::string token;
  std::string nonce;
};

std::optional<CallbackBody> callbackBodyOf(const std::string& body) {
  const auto json = foundation::readJson(body);
  if (!json) return std::nullopt;
  const std::string* token = json->findString("token");
  const std::string* nonce = json->findString("nonce");
  if (token == nullptr || nonce == nullptr) return std::nullopt;
  return CallbackBody{*token, *nonce};
}

RoutedCallback routeCallbackRequest(const CallbackRequest& request, const CallbackExpectations& expected,
                                    CallbackDiagnosticStore& diagnostics) {
  const bool fromThePage =
      request.path == "/callback" && request.origin == expected.allowedOrigin && request.host == expected.host;
  if (request.method == "OPTIONS") {
    if (fromThePage) return {kNoContent, std::nullopt, std::nullopt};
    return {kForbidden, Failure::callbackOriginInvalid(), std::nullopt};
  }
  if (request.method != "POST") return {kMethodNotAllowed, Failure::callbackRequestInvalid(), std::nullopt};
  if (!fromThePage) return {kForbidden, Failure::callbackOriginInvalid(), std::nullopt};
  if (request.contentType != "application/json" && !request.contentType.starts_with("application/json;")) {
    return {kUnsupportedMediaType, Failure::callbackRequestInvalid(), std::nullopt};
  }
  auto body = callbackBodyOf(request.body);
  if (!body) return {kBadRequest, Failure::callbackRequestInvalid(), std::nullopt};
  if (body->nonce != expected.nonce) return {kForbidden, Failure::callbackNonceMismatch(), std::nullopt};
  diagnostics.recordCallback(kSignInCallbackChannelJSONPost, CorvaneCallbackTokenShape::of(body->token, std::nullopt));
  if (!isAcceptableCallbackToken(body->token)) return {kBadRequest, Failure::callbackTokenInvalid(), std::nullopt};
  return {kAccepted, std::nullopt, std::move(body->token)};
}

}  // namespace

boost::asio::awaitable<CallbackExchangeResult> exchangeCallbackRequest(boost::asio::ip::tcp::socket& connection,
                                                                       foundation::Clock& clock,
                                                                       const CallbackExpectations& expected,
                                                                       CallbackDiagnosticStore& diagnostics) {
  auto read = co_await foundation::withTimeout(clock, kCallbackRequestReadTime, readCallbackRequest(connection));
  if (!read) co_return std::unexpected(Failure::callbackRequestInvalid());  // 15 seconds passed
  if (!*read) co_return std::unexpected(std::move(read->error()));
  auto routed = routeCallbackRequest(**read, expected, diagnostics);
  const std::string response = callbackResponseBytes(routed.answer);
  const auto [error, written] = co_await boost::asio::async_write(connection, boost::asio::buffer(response),
                                                                  boost::asio::as_tuple(boost::asio::use_awaitable));
  if (error == boost::asio::error::operation_aborted) throw boost::system::system_error(error);
  if (error) co_return std::unexpected(Failure::callbackWriteFailed(error.value()));
  if (routed.rejection) co_return std::unexpected(std::move(*routed.rejection));
  co_return std::move(routed.token);
}

}  // namespace wayfern
