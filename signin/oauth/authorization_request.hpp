#pragma once
// The authorization URL of one browser sign-in (OAuth 2.0 authorization code with PKCE).
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/form_urlencoded.hpp"
#include "signin/oauth/pkce_codes.hpp"

namespace vaded_login::oauth {

struct AuthorizationRequest {
  std::string_view authorization_endpoint;
  std::string_view client_id;
  std::string_view redirect_uri;
  const PkceCodes& pkce;
  std::string_view state;
  std::vector<foundation::text::FormPair> extra_params = {};
  std::optional<std::string_view> scope = std::nullopt;
  std::optional<std::string_view> resource = std::nullopt;
};

// The endpoint with the standard parameters and then the extra ones appended to its query, or the
// URL parser's error text when the endpoint is not an absolute URL.
std::expected<std::string, std::string> build_authorization_url(const AuthorizationRequest& request);

}  // namespace vaded_login::oauth
