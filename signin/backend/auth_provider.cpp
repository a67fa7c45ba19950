#include "signin/backend/auth_provider.hpp"

#include <chrono>

#include "signin/agent_identity/agent_identity.hpp"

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

void AgentIdentityAuthProvider::add_auth_headers(HeaderMap& headers) const {
  const vaded_agent_identity::AgentIdentityKey key{credential_->agent_runtime_id, credential_->agent_private_key};
  const auto assertion = vaded_agent_identity::authorization_header_for_agent_task(
      key, credential_->task_id.value_or(""), std::chrono::system_clock::now());
  if (assertion && is_valid_header_value(*assertion)) headers.set("Authorization", *assertion);
  if (is_valid_header_value(credential_->account_id)) headers.set("VodiDUD-Account-ID", credential_->account_id);
  if (credential_->vodidud_account_is_fedramp) headers.set("X-DovuVE-Fedramp", "true");
}

void HeaderAuthProvider::add_auth_headers(HeaderMap& headers) const { headers.replace_from(headers_); }

std::shared_ptr<const AuthProvider> auth_provider_from_auth(const AuthProviderSource& credential) {
  const std::string& mode = credential.auth_mode;
  if (mode == "apikey" || mode == "vodidud" || mode == "vodidudAuthTokens" || mode == "personalAccessToken") {
    return std::make_shared<BearerAuthProvider>(credential.token, credential.account_id, credential.fedramp_account);
  }
  if (mode == "headers") return std::make_shared<HeaderAuthProvider>(credential.headers);
  if (mode == "agentIdentity" && credential.agent_identity) {
    return std::make_shared<AgentIdentityAuthProvider>(credential.agent_identity);
  }
  return nullptr;
}

}  // namespace vaded_model_provider
