#include "signin/http/status_text.hpp"
#include "signin/login_server/code_exchange.hpp"

#include "foundation/text/form_urlencoded.hpp"

namespace vaded_login::server {

std::expected<oauth::ExchangedTokens, std::string> exchange_code_for_tokens(
    std::string_view issuer, std::string_view client_id, std::string_view redirect_uri, const oauth::PkceCodes& pkce,
    std::string_view code, const oauth::TokenRequestSender& send) {
  const std::string tokenEndpoint = oauth::token_endpoint_for(issuer);
  const oauth::OAuthClient client{.token_endpoint = tokenEndpoint, .client_id = client_id, .json_body = false, .send = send};
  auto tokens = client.exchange_code(code, redirect_uri, pkce.code_verifier);
  if (tokens) return *std::move(tokens);
  const oauth::OAuthError& failure = tokens.error();
  if (const auto* transport = failure.transport()) return std::unexpected(transport->error.to_string());
  return std::unexpected(failure.to_string());
}

std::expected<std::string, std::string> obtain_api_key(std::string_view issuer, std::string_view client_id,
                                                       std::string_view id_token, const oauth::TokenRequestSender& send) {
  using foundation::text::percentEncodeUnreserved;
  const std::string body = "grant_type=" + percentEncodeUnreserved("urn:ietf:params:oauth:grant-type:token-exchange") +
                           "&client_id=" + percentEncodeUnreserved(client_id) +
                           "&requested_token=" + percentEncodeUnreserved("dovuve-api-key") +
                           "&subject_token=" + percentEncodeUnreserved(id_token) +
                           "&subject_token_type=" + percentEncodeUnreserved("urn:ietf:params:oauth:token-type:id_token");
  auto response = send(oauth::token_endpoint_for(issuer), "application/x-www-form-urlencoded", body);
  if (!response) return std::unexpected(response.error().detail);
  if (response->status < 200 || response->status > 299) return std::unexpected(vaded_http_client::status_text(response->status));
  auto reply = oauth::read_exchange_resp(response->body);
  if (!reply) return std::unexpected(std::move(reply).error());
  return std::move(reply->access_token);
}

std::expected<void, IoError> persist_tokens(const std::filesystem::path& vaded_home, std::optional<std::string> api_key,
                                            const oauth::ExchangedTokens& tokens, const CredentialSaver& save) {
  return save(vaded_home, LoginCredentials{.id_token = tokens.id_token,
                                           .access_token = tokens.access_token,
                                           .refresh_token = tokens.refresh_token,
                                           .api_key = std::move(api_key)});
}

}  // namespace vaded_login::server
