#include "signin/http/http_client.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include <optional>

#include "signin/http/log_event.hpp"

namespace vaded_http_client {
namespace {

constexpr std::string_view kClientLogTarget = "vaded_http_client::client";

std::string header_fields_text(const HeaderMap& headers) {
  std::string text = "{";
  for (const auto& [name, value] : headers.fields()) {
    if (text.size() > 1) text += ", ";
    text += fmt::format("{:?}: {:?}", name, value);
  }
  return text + "}";
}

}  // namespace

bool is_request_url(std::string_view url) {
  const auto parsed = boost::urls::parse_uri(url);
  return parsed && parsed->has_authority() && !parsed->encoded_host().empty();
}

RequestBuilder HttpClient::request(std::string_view method, std::string_view url) const {
  std::variant<HttpRequest, TransportError> pending =
      is_request_url(url) ? std::variant<HttpRequest, TransportError>(HttpRequest{std::string(method), std::string(url), {}, {}, {}})
                        : TransportError{TransportError::Kind::builder, std::string(url), "relative URL without a base", {}};
  return RequestBuilder(*this, std::string(method), std::string(url), std::move(pending));
}

boost::asio::awaitable<HttpResult> HttpClient::execute_without_request_logging(HttpRequest request) const {
  // No trace-context propagator is installed in this program, so there are no trace headers to merge.
  const std::string url = request.url;
  // The transport outlives the exchange, also one whose waiter is cancelled.
  const std::shared_ptr<const TransportClient> transport = transport_;
  try {
    co_return co_await transport->exchange(std::move(request));
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
  }
  co_return std::unexpected(TransportError{TransportError::Kind::request, url, "the request was cancelled", {}});
}

boost::asio::awaitable<HttpResult> HttpClient::execute(HttpRequest request) const {
  const std::string method = request.method;
  const std::string url = request.url;
  auto sending = execute_without_request_logging(std::move(request));
  HttpResult result = co_await std::move(sending);
  if (result) {
    log_response(method, url, *result);
  } else {
    log_error(method, url, result.error());
  }
  co_return result;
}

void HttpClient::log_response(std::string_view method, std::string_view url, const HttpResponse& response) const {
  if (disable_request_logging_) return;
  write_log_event({LogLevel::debug,
                 std::string(kClientLogTarget),
                 "Request completed",
                 {{"method", std::string(method)},
                  {"url", std::string(url)},
                  {"status", std::to_string(response.status)},
                  {"headers", header_fields_text(response.headers)},
                  {"version", response.version}}});
}

void HttpClient::log_error(std::string_view method, std::string_view url, const TransportError& error) const {
  if (disable_request_logging_) return;
  LogEvent event{LogLevel::debug, std::string(kClientLogTarget), "Request failed",
                 {{"method", std::string(method)}, {"url", std::string(url)}}};
  if (error.status) event.fields.emplace_back("status", std::to_string(*error.status));
  event.fields.emplace_back("error", error.text());
  write_log_event(std::move(event));
}

RequestBuilder::RequestBuilder(HttpClient client, std::string method, std::string url,
                               std::variant<HttpRequest, TransportError> pending)
    : client_(std::move(client)), method_(std::move(method)), url_(std::move(url)), pending_(std::move(pending)) {}

RequestBuilder&& RequestBuilder::header(std::string_view name, std::string_view value) && {
  auto* request = std::get_if<HttpRequest>(&pending_);
  if (request == nullptr) return std::move(*this);
  if (!is_valid_header_name(name)) {
    pending_ = TransportError{TransportError::Kind::builder, url_, fmt::format("invalid HTTP header name {:?}", name), {}};
  } else if (!is_valid_header_value(value)) {
    pending_ = TransportError{TransportError::Kind::builder, url_, fmt::format("invalid HTTP header value for {}", name), {}};
  } else {
    request->headers.append(name, value);
  }
  return std::move(*this);
}

RequestBuilder&& RequestBuilder::body(std::string body) && {
  if (auto* request = std::get_if<HttpRequest>(&pending_)) request->body = std::move(body);
  return std::move(*this);
}

RequestBuilder&& RequestBuilder::timeout(std::chrono::milliseconds limit) && {
  if (auto* request = std::get_if<HttpRequest>(&pending_)) request->timeout = limit;
  return std::move(*this);
}

boost::asio::awaitable<HttpResult> RequestBuilder::send() && {
  return send_pending(std::move(client_), std::move(method_), std::move(url_), std::move(pending_));
}

boost::asio::awaitable<HttpResult> RequestBuilder::send_pending(HttpClient client, std::string method, std::string url,
                                                               std::variant<HttpRequest, TransportError> pending) {
  HttpResult result = std::unexpected(TransportError{TransportError::Kind::builder, url, "", {}});
  if (auto* error = std::get_if<TransportError>(&pending)) {
    result = std::unexpected(std::move(*error));
  } else {
    auto sending = client.execute_without_request_logging(std::get<HttpRequest>(std::move(pending)));
    result = co_await std::move(sending);
  }
  if (result) {
    client.log_response(method, url, *result);
  } else {
    client.log_error(method, url, result.error());
  }
  co_return result;
}

}  // namespace vaded_http_client
