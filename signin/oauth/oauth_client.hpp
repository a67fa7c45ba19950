#pragma once
// One configured token endpoint: sends name/value pairs as a form or a JSON object and reads the reply.
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/form_urlencoded.hpp"
#include "signin/oauth/oauth_error.hpp"
#include "signin/oauth/token_http_transport.hpp"
#include "signin/oauth/token_replies.hpp"

namespace vaded_login::oauth {

// The same POST as post_token_request; tests and callers may put another in its place.
using TokenRequestSender = std::function<std::expected<TokenHttpResponse, TokenHttpError>(
    std::string_view url, std::string_view content_type, std::string_view body)>;

TokenRequestSender default_token_request_sender(TokenHttpSettings settings = {});

struct OAuthClient {
  std::string_view token_endpoint;
  std::string_view client_id;
  bool json_body = false;
  const TokenRequestSender& send;

  // Blocking. The secrets are redacted from everything the failure carries.
  std::expected<std::string, OAuthError> exchange(const std::vector<foundation::text::FormPair>& pairs,
                                                  const std::vector<std::string>& secrets) const;

  std::expected<ExchangedTokens, OAuthError> exchange_code(std::string_view code, std::string_view redirect_uri,
                                                           std::string_view code_verifier) const;
};

// The issuer without its trailing "/" characters, followed by "/oauth/token".
std::string token_endpoint_for(std::string_view issuer);

}  // namespace vaded_login::oauth
