#include "signin/oauth/token_http_transport.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "foundation/text/utf8.hpp"
#include "signin/http/await_result.hpp"
#include "signin/oauth/oauth_diagnostics.hpp"

namespace vaded_login::oauth {

std::optional<std::string_view> TokenHttpResponse::header(std::string_view name) const {
  for (const auto& [headerName, value] : headers) {
    if (headerName == name) return std::string_view(value);
  }
  return std::nullopt;
}

std::string TokenHttpError::to_string() const { return "error sending request for url (" + url + "): " + detail; }

TokenHttpError redact_error_url(TokenHttpError error) {
  const auto parsed = boost::urls::parse_uri(error.url);
  if (parsed) {
    boost::urls::url url(*parsed);
    redact_sensitive_url_parts(url);
    error.url = std::string(url.buffer());
  } else {
    error.url = std::string(kInvalidURL);
  }
  return error;
}

namespace {

TokenHttpError token_http_error_of(std::string url, const vaded_http_client::RouteAwareRequestError& error) {
  TokenHttpError failure{.url = std::move(url)};
  const auto& transport = error.transport;
  using Kind = vaded_http_client::TransportError::Kind;
  failure.is_timeout = transport && transport->kind == Kind::timeout;
  failure.is_connect = transport && (transport->kind == Kind::connect || transport->kind == Kind::tls);
  failure.is_request = !failure.is_timeout && !failure.is_connect;
  failure.detail = transport ? transport->detail : error.text();
  return failure;
}

TokenHttpResponse token_response(int status, const vaded_http_client::HeaderMap& headers, std::string body,
                                 std::optional<TokenHttpError> body_read_error) {
  TokenHttpResponse response{.status = static_cast<std::uint16_t>(status), .headers = {}, .body = std::move(body),
                             .body_read_error = std::move(body_read_error)};
  for (const auto& [name, value] : headers.fields()) response.headers.emplace_back(name, value);
  return response;
}

}  // namespace

vaded_http_client::RouteAwareClientPool token_request_pool() {
  // Route class Auth; no redirect is followed, by the pool or by the transport.
  return vaded_http_client::RouteAwareClientPool::with_builder(
      vaded_http_client::HttpClientFactory{}, vaded_http_client::RouteClass::Auth,
      vaded_http_client::HttpClientBuilder{.follow_redirects = false, .disable_request_logging = true});
}

std::expected<TokenHttpResponse, TokenHttpError> post_token_request(const vaded_http_client::RouteAwareClientPool& pool,
                                                                    std::string_view url,
                                                                    std::string_view content_type,
                                                                    std::string_view body,
                                                                    const TokenHttpSettings& settings) {
  auto sent = vaded_http_client::await_result(pool.request("POST", url)
                                                  .header("Content-Type", content_type)
                                                  .body(std::string(body))
                                                  .connect_timeout(settings.connect_timeout)
                                                  .timeout(settings.overall_timeout)
                                                  .send());
  if (!sent) {
    TokenHttpError failure = token_http_error_of(std::string(url), sent.error());
    const auto& transport = sent.error().transport;
    if (!transport || !transport->head_before_body_failure) return std::unexpected(std::move(failure));
    // The answer's head arrived: its status decides, the body counts as unreadable.
    const auto& head = *transport->head_before_body_failure;
    return token_response(head.status, head.headers, {}, std::move(failure));
  }
  return token_response(sent->status, sent->headers, std::move(sent->body), std::nullopt);
}

std::string response_text(const TokenHttpResponse& response) {
  std::string_view body = response.body;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (body.starts_with(kByteOrderMark)) body.remove_prefix(kByteOrderMark.size());
  // Token endpoints answer in UTF-8; other charsets are read the same way, invalid bytes replaced.
  return foundation::text::replacingInvalidUTF8(body);
}

}  // namespace vaded_login::oauth
