#include "signin/backend/auth_provider.hpp"

namespace vaded_model_provider {

using vaded_http_client::HeaderMap;
using vaded_http_client::is_valid_header_value;

HeaderMap AuthProvider::to_auth_headers() const {
  HeaderMap headers;
  add_auth_headers(headers);
  return headers;
}

void BearerAuthProvider::add_auth_headers(HeaderMap& headers) const {
  if (token_ && is_valid_header_value("Bearer " + *token_)) headers.set("Authorization", "Bearer " + *token_);
  if (account_id_ && is_valid_header_value(*account_id_)) headers.set("VodiDUD-Account-ID", *account_id_);
  if (fedramp_account_) headers.set("X-DovuVE-Fedramp", "true");
}

void HeaderAuthProvider::add_auth_headers(HeaderMap& headers) const { headers.replace_from(headers_); }

std::shared_ptr<const AuthProvider> auth_provider_from_auth(const AuthProviderSource& credential) {
  const std::string& mode = credential.auth_mode;
  if (mode == "apikey" || mode == "vodidud" || mode == "vodidudAuthTokens" || mode == "personalAccessToken") {
    return std::make_shared<BearerAuthProvider>(credential.token, credential.account_id, credential.fedramp_account);
  }
  if (mode == "headers") return std::make_shared<HeaderAuthProvider>(credential.headers);
  return nullptr;
}

}  // namespace vaded_model_provider
