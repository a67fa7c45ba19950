#include <fmt/format.h>

#include "foundation/json/json_text.hpp"
#include "signin/http/status_text.hpp"
#include "signin/credentials/auth_manager.hpp"
#include "signin/credentials/claim_reader.hpp"
#include "signin/http/log_event.hpp"

namespace vaded_login::auth::manager {
namespace {

void logRefreshEvent(vaded_http_client::LogLevel level, std::string message,
                     std::vector<std::pair<std::string, std::string>> fields) {
  vaded_http_client::write_log_event(
      vaded_http_client::LogEvent{level, "vaded_login::auth::manager", std::move(message), std::move(fields)});
}

bool equalsIgnoringAsciiCase(std::string_view left, std::string_view right) {
  return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

std::optional<RefreshResponse> readRefreshResponse(std::string_view body) {
  auto json = foundation::readJson(body);
  if (!json || !json->ifObject()) return std::nullopt;
  RefreshResponse reply;
  for (auto [key, field] : {std::pair{"id_token", &reply.id_token}, std::pair{"access_token", &reply.access_token},
                            std::pair{"refresh_token", &reply.refresh_token}}) {
    auto value = optional_string_member(*json->ifObject(), key);
    if (!value) return std::nullopt;
    *field = std::move(*value);
  }
  return reply;
}

RefreshTokenError transientError(std::string text) {
  return RefreshTokenError::transient(IoError{IoError::Kind::Other, std::move(text)});
}

}  // namespace

RefreshTokenFailure classify_refresh_token_failure(const std::optional<std::string>& error_code,
                                                   const std::string& rejection_text, bool invalid_grant_on_400) {
  std::string code = error_code.value_or("");
  std::ranges::transform(code, code.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (code == "refresh_token_expired") return {RefreshFailureReason::Expired, std::string(kRefreshTokenExpiredMessage)};
  if (code == "refresh_token_reused") return {RefreshFailureReason::Reused, std::string(kRefreshTokenReusedMessage)};
  if (code == "refresh_token_invalidated") {
    return {RefreshFailureReason::Revoked, std::string(kRefreshTokenInvalidatedMessage)};
  }
  if (!invalid_grant_on_400) {
    logRefreshEvent(vaded_http_client::LogLevel::warn, "Encountered unknown response while refreshing token",
                    {{"backend_detail", rejection_text}});
  }
  return {RefreshFailureReason::Other, std::string(kRefreshTokenUnknownMessage)};
}

std::expected<RefreshResponse, RefreshTokenError> request_vodidud_token_refresh(
    const std::string& refresh_token, const oauth::TokenRequestSender& token_request_sender) {
  const std::string client_id = oauth_client_id();
  const std::string endpoint = refresh_token_endpoint();
  const oauth::OAuthClient client{
      .token_endpoint = endpoint, .client_id = client_id, .json_body = true, .send = token_request_sender};
  auto body = client.exchange(
      {{"grant_type", "refresh_token"}, {"client_id", client_id}, {"refresh_token", refresh_token}}, {refresh_token});
  if (!body) {
    const oauth::TokenRejection* rejection = body.error().rejection();
    if (!rejection) return std::unexpected(transientError(body.error().to_string()));
    const std::string& detail = rejection->detail.to_string();
    logRefreshEvent(vaded_http_client::LogLevel::error, "Failed to refresh token",
                    {{"status", std::to_string(rejection->status)}, {"detail", detail}});
    const auto& code = rejection->detail.code;
    const bool invalidGrantOn400 = code && rejection->status == 400 && equalsIgnoringAsciiCase(*code, "invalid_grant");
    RefreshTokenFailure failure = classify_refresh_token_failure(code, detail, invalidGrantOn400);
    if (rejection->status != 401 && failure.reason == RefreshFailureReason::Other && !invalidGrantOn400) {
      return std::unexpected(
          transientError(fmt::format("Failed to refresh token: {}: {}", vaded_http_client::status_text(rejection->status), detail)));
    }
    return std::unexpected(RefreshTokenError::permanent(std::move(failure)));
  }
  auto reply = readRefreshResponse(*body);
  if (!reply) return std::unexpected(transientError(oauth::OAuthError(oauth::OAuthError::InvalidResponse{}).to_string()));
  return std::move(*reply);
}

std::expected<storage::AuthDotJson, IoError> persist_tokens(const storage::AuthStorageBackend& storage,
                                                            const std::string& sent_refresh_token,
                                                            const RefreshResponse& reply) {
  auto loaded = storage.load();
  if (!loaded) return std::unexpected(std::move(loaded).error());
  if (!*loaded) return std::unexpected(IoError{IoError::Kind::Other, "Token data is not available."});
  storage::AuthDotJson record = std::move(**loaded);
  // Someone else stored other tokens (or none) since the request went out: theirs stand.
  if (!record.tokens || record.tokens->refresh_token != sent_refresh_token) return record;
  if (reply.id_token) {
    auto claims = token_data::parse_vodidud_jwt_claims(*reply.id_token);
    if (!claims) return std::unexpected(IoError{IoError::Kind::Other, claims.error().text()});
    record.tokens->id_token = std::move(*claims);
  }
  if (reply.access_token) record.tokens->access_token = *reply.access_token;
  if (reply.refresh_token) record.tokens->refresh_token = *reply.refresh_token;
  record.last_refresh = utc_now();
  if (auto saved = storage.save(record); !saved) return std::unexpected(std::move(saved).error());
  return record;
}

}  // namespace vaded_login::auth::manager
