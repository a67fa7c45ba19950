#include "signin/oauth/oauth_client.hpp"

#include <map>

#include "foundation/json/json_text.hpp"

namespace vaded_login::oauth {

TokenRequestSender default_token_request_sender(TokenHttpSettings settings) {
  return [settings, pool = token_request_pool()](std::string_view url, std::string_view content_type, std::string_view body) {
    return post_token_request(pool, url, content_type, body, settings);
  };
}

std::string token_endpoint_for(std::string_view issuer) {
  while (issuer.ends_with('/')) issuer.remove_suffix(1);
  return std::string(issuer) + "/oauth/token";
}

std::expected<std::string, OAuthError> OAuthClient::exchange(const std::vector<foundation::text::FormPair>& pairs,
                                                             const std::vector<std::string>& secrets) const {
  std::string body;
  std::string_view contentType;
  if (json_body) {
    foundation::JsonObject object;
    for (const auto& [name, value] : pairs) object.insert_or_assign(name, foundation::Json(value));
    body = foundation::writeJson(foundation::Json(std::move(object))).value_or("{}");
    contentType = "application/json";
  } else {
    body = foundation::text::formUrlencodePairs(pairs);
    contentType = "application/x-www-form-urlencoded";
  }
  auto response = send(token_endpoint, contentType, body);
  if (!response) return std::unexpected(OAuthError::Transport{redact_error_url(std::move(response).error())});
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(
        OAuthError::Rejected{std::make_shared<const TokenRejection>(TokenRejection::from_response(*response, secrets))});
  }
  if (response->body_read_error) return std::unexpected(OAuthError::InvalidResponse{});
  return std::move(response->body);
}

std::expected<ExchangedTokens, OAuthError> OAuthClient::exchange_code(std::string_view code, std::string_view redirect_uri,
                                                                      std::string_view code_verifier) const {
  const std::vector<foundation::text::FormPair> pairs = {{"grant_type", "authorization_code"},
                                       {"client_id", std::string(client_id)},
                                       {"code", std::string(code)},
                                       {"redirect_uri", std::string(redirect_uri)},
                                       {"code_verifier", std::string(code_verifier)}};
  auto body = exchange(pairs, {std::string(code), std::string(code_verifier)});
  if (!body) return std::unexpected(std::move(body).error());
  auto tokens = read_exchanged_tokens(*body);
  if (!tokens) return std::unexpected(OAuthError::InvalidResponse{});
  return *std::move(tokens);
}

}  // namespace vaded_login::oauth
