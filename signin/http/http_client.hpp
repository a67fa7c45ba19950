#pragma once
// HttpClient: a built client (a shared transport client and whether it logs requests) and its request
// operations. Sends run on a small pool of threads of their own, so the awaiting coroutine's executor
// never blocks; every send ends within the transport's time limits.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "signin/http/http_request.hpp"
#include "signin/http/transport_client.hpp"
#include "signin/http/transport_error.hpp"

namespace vaded_http_client {

using HttpResult = std::expected<HttpResponse, TransportError>;

class RequestBuilder;

class HttpClient {
 public:
  HttpClient(std::shared_ptr<const TransportClient> transport, bool disable_request_logging)
      : transport_(std::move(transport)), disable_request_logging_(disable_request_logging) {}

  // Never fails: a URL that does not parse is held by the builder and reported by `send`.
  RequestBuilder request(std::string_view method, std::string_view url) const;

  // Sends a built request and logs the outcome (unless logging is off).
  boost::asio::awaitable<HttpResult> execute(HttpRequest request) const;
  boost::asio::awaitable<HttpResult> execute_without_request_logging(HttpRequest request) const;

  void log_response(std::string_view method, std::string_view url, const HttpResponse& response) const;
  void log_error(std::string_view method, std::string_view url, const TransportError& error) const;

  bool disable_request_logging() const { return disable_request_logging_; }

 private:
  std::shared_ptr<const TransportClient> transport_;
  bool disable_request_logging_;
};

// A pending request of an HttpClient: the request being built, or the error met while building it.
class RequestBuilder {
 public:
  RequestBuilder(HttpClient client, std::string method, std::string url,
                 std::variant<HttpRequest, TransportError> pending);

  RequestBuilder&& header(std::string_view name, std::string_view value) &&;
  RequestBuilder&& body(std::string body) &&;
  RequestBuilder&& timeout(std::chrono::milliseconds limit) &&;

  // The builder's state moves into the operation, so it may be awaited after the builder is gone.
  boost::asio::awaitable<HttpResult> send() &&;

 private:
  static boost::asio::awaitable<HttpResult> send_pending(HttpClient client, std::string method, std::string url,
                                                        std::variant<HttpRequest, TransportError> pending);

  HttpClient client_;
  std::string method_;
  std::string url_;  // as the caller gave it, for logging
  std::variant<HttpRequest, TransportError> pending_;
};

// Whether the text is an absolute URL with a host (the form every request needs).
bool is_request_url(std::string_view url);

}  // namespace vaded_http_client
