#include "signin/program/keyring_credentials.hpp"

#include "foundation/concurrency/blocking_executor.hpp"
#include "signin/credentials/agent_identity_authority.hpp"
#include "signin/credentials/auth_loading.hpp"
#include "signin/credentials/auth_manager.hpp"
#include "signin/credentials/id_token_info.hpp"
#include "signin/credentials/vaded_auth.hpp"
#include "signin/keychain/dursa_keychain.hpp"
#include "signin/program/fedramp_account.hpp"
#include "signin/program/usage_limits.hpp"

namespace corvane_talvo_vodidud_login {
namespace {

namespace auth = vaded_login::auth;
using auth::storage::AuthStoreMode;

// The stored credential without restrictions; any failure of the storage is "credentialReadFailed".
std::expected<std::optional<auth::VadedAuth>, FailureCode> readStoredAuth(
    const std::filesystem::path& home, const vaded_login::oauth::TokenRequestSender& send) {
  auto loaded = auth::load_auth({.allowed_login_methods = std::nullopt,
                                 .allowed_workspace_ids = std::nullopt,
                                 .vaded_home = home,
                                 .store_mode = AuthStoreMode::Keyring,
                                 .enable_vaded_api_key_env = false,
                                 .use_secrets_keyring = false,
                                 .token_request_sender = send,
                                 .http_client_factory = {},
                                 .vodidud_base_url = std::nullopt,
                                 .agent_identity_authapi_base_url = auth::optional_authapi_base_url(std::nullopt)});
  if (!loaded) return std::unexpected(FailureCode::credentialReadFailed);
  return *std::move(loaded);
}

std::expected<StatusRecord, FailureCode> connectedRecord(const auth::VadedAuth& credential) {
  const auto tokens = credential.get_token_data();
  if (!tokens) return std::unexpected(FailureCode::credentialInvalid);
  if (is_fedramp_account(credential)) return std::unexpected(FailureCode::workspaceRouteUnsupported);
  const auto accountId = credential.get_account_id();
  if (!accountId) return std::unexpected(FailureCode::accountIdentityMissing);
  const auto expiry = vaded_login::token_data::parse_jwt_expiration(tokens->access_token);
  if (!expiry) return std::unexpected(FailureCode::credentialInvalid);
  Connected connected{.account_id = *accountId,
                      .email = tokens->id_token.email,
                      .expires_at = std::nullopt,
                      .plan = tokens->id_token.get_vodidud_plan_type_raw(),
                      .rate_limits = std::nullopt};
  if (*expiry) connected.expires_at = (*expiry)->time_since_epoch().count();
  return StatusRecord(std::move(connected));
}

}  // namespace

void KeyringCredentials::install_keychain() { keychain::install_default_credential_builder(); }

boost::asio::awaitable<std::expected<StatusRecord, FailureCode>> KeyringCredentials::snapshot(
    const std::filesystem::path& home, bool with_usage) {
  auto reading = blocking_.run([home, send = sendTokenRequest_] { return readStoredAuth(home, send); });
  const auto stored = co_await std::move(reading);
  if (!stored) co_return std::unexpected(stored.error());
  if (!*stored) co_return StatusRecord(NotConnected{});
  auto record = connectedRecord(**stored);
  if (!record || !with_usage) co_return record;
  const auto limits = co_await fetch_rate_limits(**stored, backendBaseURL_, clock_);
  if (!limits) co_return record;  // a failed or late usage request only leaves the limits out
  auto encoded = rate_limits_json(*limits);
  if (!encoded) co_return std::unexpected(encoded.error());
  std::get<Connected>(*record).rate_limits = *std::move(encoded);
  co_return record;
}

std::expected<void, FailureCode> KeyringCredentials::logout(const std::filesystem::path& home) {
  if (!auth::logout(home, AuthStoreMode::Keyring, false)) return std::unexpected(FailureCode::credentialDeleteFailed);
  return {};
}

boost::asio::awaitable<std::expected<void, FailureCode>> KeyringCredentials::refresh(const std::filesystem::path& home) {
  auto refreshing = blocking_.run([home, send = sendTokenRequest_]() -> std::expected<void, FailureCode> {
    const auto stored = readStoredAuth(home, send);
    if (!stored) return std::unexpected(stored.error());
    if (!*stored) return std::unexpected(FailureCode::notConnected);
    auth::manager::AuthConfig config;
    config.vaded_home = home;
    config.auth_credentials_store_mode = AuthStoreMode::Keyring;
    config.token_request_sender = send;
    const auto manager = auth::manager::AuthManager::new_from_auth_config(std::move(config), false);
    if (!manager->refresh_token()) return std::unexpected(FailureCode::refreshFailed);
    return {};
  });
  co_return co_await std::move(refreshing);
}

vaded_login::server::CredentialSaver KeyringCredentials::saver() {
  return [](const std::filesystem::path& home, const vaded_login::server::LoginCredentials& credentials) {
    return auth::persist_login_tokens(credentials.id_token, credentials.access_token, credentials.refresh_token, home,
                                      credentials.api_key, AuthStoreMode::Keyring, false);
  };
}

std::string KeyringCredentials::oauth_client_id() { return auth::oauth_client_id(); }

}  // namespace corvane_talvo_vodidud_login
