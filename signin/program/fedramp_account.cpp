#include "signin/program/fedramp_account.hpp"

#include "signin/credentials/vaded_auth.hpp"

namespace corvane_talvo_vodidud_login {

bool is_fedramp_account(const vaded_login::auth::VadedAuth& credential) {
  namespace auth = vaded_login::auth;
  using Kind = auth::VadedAuth::Kind;
  switch (credential.kind()) {
    case Kind::vodidud:
    case Kind::vodidudAuthTokens: {
      const auto tokens = credential.get_current_token_data();
      return tokens && tokens->id_token.vodidud_account_is_fedramp;
    }
    case Kind::agentIdentity: {
      const auto& identity = std::get<auth::AgentIdentityAuth>(credential.value());
      return identity.record && identity.record->vodidud_account_is_fedramp;
    }
    case Kind::personalAccessToken:
      return std::get<auth::PersonalAccessTokenAuth>(credential.value()).metadata.vodidud_account_is_fedramp;
    default:
      return false;
  }
}

}  // namespace corvane_talvo_vodidud_login
