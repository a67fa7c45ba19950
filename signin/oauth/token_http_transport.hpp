#pragma once
// One POST to a token endpoint. Token requests carry the authorization code, the PKCE verifier, a
// refresh token or an ID token, so they follow no redirect (a 3xx is an answer like any other, never a
// second request elsewhere) and are bounded: 30 s to connect and 30 s in all, so a stalled endpoint ends
// with a clear failure long before the sign-in's own deadline.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "signin/http/route_aware_client_pool.hpp"

namespace vaded_login::oauth {

struct TokenHttpSettings {
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::milliseconds overall_timeout{30'000};
};

// No response arrived, or its body could not be read. The URL is kept apart so that diagnostics can
// reduce it before showing it.
struct TokenHttpError {
  std::string url;
  bool is_timeout = false;
  bool is_connect = false;
  bool is_request = false;
  std::string detail = {};

  // "error sending request for url (<url>): <detail>".
  std::string to_string() const;
  friend bool operator==(const TokenHttpError&, const TokenHttpError&) = default;
};

struct TokenHttpResponse {
  std::uint16_t status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in arrival order
  std::string body;  // empty when it could not be read
  std::optional<TokenHttpError> body_read_error = {};

  // The first header of that (lower-case) name.
  std::optional<std::string_view> header(std::string_view name) const;
};

// The URL of the error through redact_sensitive_url_parts.
TokenHttpError redact_error_url(TokenHttpError error);

// The pool token requests go through: the proxy route of each endpoint (PAC included), no redirects.
vaded_http_client::RouteAwareClientPool token_request_pool();

// Blocking: waits for the pool on a private event loop.
std::expected<TokenHttpResponse, TokenHttpError> post_token_request(const vaded_http_client::RouteAwareClientPool& pool,
                                                                    std::string_view url,
                                                                    std::string_view content_type,
                                                                    std::string_view body,
                                                                    const TokenHttpSettings& settings = {});

// The body as text: the charset of its Content-Type decides (UTF-8 when none is named or it is not
// known), a leading byte-order mark is removed, invalid sequences become U+FFFD.
std::string response_text(const TokenHttpResponse& response);

}  // namespace vaded_login::oauth
