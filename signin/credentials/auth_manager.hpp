#pragma once
// The owner of one home directory's current credential: the cache with its memory of a permanent refresh
// failure, the change counters, the optional external credential provider, and the guarded refresh.
// Operations block (keyring, files, the token request); whole refreshes of one manager run one at a time.
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "signin/credentials/auth_loading.hpp"
#include "signin/credentials/refresh_token_error.hpp"

namespace vaded_login::auth::manager {

struct AuthConfig {
  std::filesystem::path vaded_home;
  std::optional<WorkspaceIds> forced_vodidud_workspace_id;
  ManagedAuthPolicy managed_auth_policy;
  bool use_secrets_keyring = false;
  std::optional<LoginMethod> forced_login_method;
  storage::AuthStoreMode auth_credentials_store_mode = storage::AuthStoreMode::Keyring;
  // Sends the refresh's token request (no redirects, 30 s time-outs).
  oauth::TokenRequestSender token_request_sender = oauth::default_token_request_sender();
  // The clients of the personal access token and agent identity requests, and the VodiDUD backend.
  vaded_http_client::HttpClientFactory http_client_factory = {};
  std::optional<std::string> vodidud_base_url = {};

  // API key, then VodiDUD, each unless the forced method, the policy or an empty workspace list excludes it.
  LoginMethods allowed_login_methods() const;
  std::optional<WorkspaceIds> effective_vodidud_workspaces() const;
  // Whether the restrictions (methods and workspaces above) accept the credential.
  bool allows_auth(const VadedAuth& auth) const;
  // The loading of this configuration, with its restrictions and the given authority base URL.
  LoadAuthOptions load_options(bool enable_vaded_api_key_env, std::optional<std::string> agent_identity_authapi_base_url) const;
  // Loads with the restrictions; a credential they refuse gives none, a failure is returned.
  std::expected<std::optional<VadedAuth>, IoError> load_auth(bool enable_vaded_api_key_env) const;
};

// Supplies credentials from outside the storage; the sign-in program registers none.
class ExternalAuthProvider {
 public:
  virtual ~ExternalAuthProvider() = default;
  virtual std::expected<VadedAuth, IoError> resolve() = 0;
  virtual std::expected<VadedAuth, IoError> refresh(const std::optional<std::string>& previous_account_id) = 0;
  virtual RefreshTokenError classify_failure(const IoError& error) = 0;
};

struct AuthChangeState {
  std::uint64_t auth_changes = 0;
  std::uint64_t account_changes = 0;
  friend bool operator==(const AuthChangeState&, const AuthChangeState&) = default;
};

enum class ReloadOutcome { ReloadedChanged, ReloadedUnchanged, Skipped };

class AuthManager {
 public:
  // Starts with the credential the configuration allows, or none when loading fails.
  static std::shared_ptr<AuthManager> new_from_auth_config(AuthConfig config, bool enable_vaded_api_key_env);

  std::optional<VadedAuth> auth_cached() const;
  // Whether the credential changed by credential equality; counters and failure memory follow equality
  // for refresh.
  bool set_cached_auth(std::optional<VadedAuth> auth);
  // The storage's credential as the restrictions allow it; never an error.
  std::optional<VadedAuth> load_auth();
  std::expected<void, IoError> commit_external_auth(const VadedAuth& auth);

  LoginMethods allowed_login_methods() const;
  std::optional<WorkspaceIds> effective_vodidud_workspaces() const;
  void set_external_auth_provider(std::shared_ptr<ExternalAuthProvider> provider);
  std::shared_ptr<ExternalAuthProvider> external_auth_provider() const;
  std::expected<void, RefreshTokenError> validate_external_auth(const VadedAuth& auth, ExternalAuthProvider& provider) const;

  std::optional<RefreshTokenFailure> refresh_failure_for_auth(const VadedAuth& auth) const;
  void record_permanent_refresh_failure_if_unchanged(const VadedAuth& auth, const RefreshTokenFailure& failure);

  std::uint64_t auth_generation() const;
  AuthChangeState auth_change_state() const;

  // The guarded refresh: adopts a newer stored credential of the same account instead of asking the
  // token endpoint; remembers permanent failures for the credential they belong to.
  std::expected<void, RefreshTokenError> refresh_token();
  ReloadOutcome reload_if_account_id_matches(const std::optional<std::string>& expected_account_id);

  static bool auths_equal_for_refresh(const std::optional<VadedAuth>& left, const std::optional<VadedAuth>& right);

 private:
  AuthManager(AuthConfig config, bool enable_vaded_api_key_env);
  std::expected<void, RefreshTokenError> refresh_token_from_authority_impl();
  std::expected<void, RefreshTokenError> refresh_external_auth();
  std::optional<VadedAuth> resolve_external_auth(ExternalAuthProvider& provider);

  struct AuthScopedRefreshFailure {
    VadedAuth auth;
    RefreshTokenFailure failure;
  };

  const AuthConfig config_;
  const bool enable_vaded_api_key_env_;
  // Worked out once; absent when the VodiDUD base URL supports no agent identity.
  const std::optional<std::string> agent_identity_authapi_base_url_;
  mutable std::shared_mutex cache_mutex_;
  std::optional<VadedAuth> cached_auth_;
  std::optional<AuthScopedRefreshFailure> permanent_refresh_failure_;
  std::uint64_t auth_generation_ = 0;
  AuthChangeState auth_change_state_;
  mutable std::shared_mutex provider_mutex_;
  std::shared_ptr<ExternalAuthProvider> external_auth_provider_;
  std::mutex refresh_lock_;
};

// The token request of a refresh: a JSON body with client_id, grant_type and refresh_token.
struct RefreshResponse {
  std::optional<std::string> id_token;
  std::optional<std::string> access_token;
  std::optional<std::string> refresh_token;
  friend bool operator==(const RefreshResponse&, const RefreshResponse&) = default;
};
std::expected<RefreshResponse, RefreshTokenError> request_vodidud_token_refresh(
    const std::string& refresh_token, const oauth::TokenRequestSender& token_request_sender);
RefreshTokenFailure classify_refresh_token_failure(const std::optional<std::string>& error_code,
                                                   const std::string& rejection_text, bool invalid_grant_on_400);
// Merges the reply into the stored record, but only while the storage still holds the record whose
// refresh token was sent (`sent_refresh_token`); otherwise the stored record is kept as it is. Token data
// is never written without a readable id token.
std::expected<storage::AuthDotJson, IoError> persist_tokens(const storage::AuthStorageBackend& storage,
                                                            const std::string& sent_refresh_token,
                                                            const RefreshResponse& reply);

}  // namespace vaded_login::auth::manager
