#include "signin/credentials/auth_manager.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "foundation/text/white_space.hpp"
#include "signin/credentials/agent_identity_authority.hpp"
#include "signin/http/log_event.hpp"

namespace vaded_login::auth::manager {
namespace {

using vaded_http_client::LogLevel;

void logManagerEvent(LogLevel level, std::string message,
                     std::vector<std::pair<std::string, std::string>> fields = {}) {
  vaded_http_client::write_log_event(
      vaded_http_client::LogEvent{level, "vaded_login::auth::manager", std::move(message), std::move(fields)});
}

bool isNonBlank(const std::optional<std::string>& text) { return text && !foundation::text::isBlank(*text); }

// Both present and of one kind, and the old one names a user and an account that the new one names too.
bool sameAccount(const std::optional<VadedAuth>& previous, const std::optional<VadedAuth>& next) {
  if (!previous || !next || previous->kind() != next->kind()) return false;
  const auto user = previous->get_vodidud_user_id();
  const auto account = previous->get_account_id();
  return isNonBlank(user) && isNonBlank(account) && next->get_vodidud_user_id() == user &&
         next->get_account_id() == account;
}

}  // namespace

LoginMethods AuthConfig::allowed_login_methods() const {
  const auto workspaces = effective_vodidud_workspaces();
  const auto& policy = managed_auth_policy.allowed_login_methods;
  LoginMethods allowed;
  for (const LoginMethod method : {LoginMethod::ApiKey, LoginMethod::Vodidud}) {
    if (forced_login_method && *forced_login_method != method) continue;
    if (policy && std::ranges::find(*policy, method) == policy->end()) continue;
    if (method == LoginMethod::Vodidud && workspaces && workspaces->empty()) continue;
    allowed.push_back(method);
  }
  return allowed;
}

std::optional<WorkspaceIds> AuthConfig::effective_vodidud_workspaces() const {
  return managed_auth_policy.effective_vodidud_workspaces(forced_vodidud_workspace_id);
}

bool AuthConfig::allows_auth(const VadedAuth& auth) const {
  return validate_auth_restrictions(allowed_login_methods(), effective_vodidud_workspaces(), auth).has_value();
}

LoadAuthOptions AuthConfig::load_options(bool enable_vaded_api_key_env,
                                         std::optional<std::string> agent_identity_authapi_base_url) const {
  return LoadAuthOptions{.allowed_login_methods = allowed_login_methods(),
                         .allowed_workspace_ids = effective_vodidud_workspaces(),
                         .vaded_home = vaded_home,
                         .store_mode = auth_credentials_store_mode,
                         .enable_vaded_api_key_env = enable_vaded_api_key_env,
                         .use_secrets_keyring = use_secrets_keyring,
                         .token_request_sender = token_request_sender,
                         .http_client_factory = http_client_factory,
                         .vodidud_base_url = vodidud_base_url,
                         .agent_identity_authapi_base_url = std::move(agent_identity_authapi_base_url)};
}

std::expected<std::optional<VadedAuth>, IoError> AuthConfig::load_auth(bool enable_vaded_api_key_env) const {
  auto loaded =
      vaded_login::auth::load_auth(load_options(enable_vaded_api_key_env, optional_authapi_base_url(vodidud_base_url)));
  if (loaded && *loaded && !allows_auth(**loaded)) return std::optional<VadedAuth>();
  return loaded;
}

AuthManager::AuthManager(AuthConfig config, bool enable_vaded_api_key_env)
    : config_(std::move(config)),
      enable_vaded_api_key_env_(enable_vaded_api_key_env),
      agent_identity_authapi_base_url_(optional_authapi_base_url(config_.vodidud_base_url)) {}

std::shared_ptr<AuthManager> AuthManager::new_from_auth_config(AuthConfig config, bool enable_vaded_api_key_env) {
  std::shared_ptr<AuthManager> manager(new AuthManager(std::move(config), enable_vaded_api_key_env));
  // A load failure leaves the manager without a credential.
  auto loaded = manager->config_.load_auth(enable_vaded_api_key_env);
  if (loaded) manager->cached_auth_ = std::move(*loaded);
  return manager;
}

std::optional<VadedAuth> AuthManager::auth_cached() const {
  const std::shared_lock lock(cache_mutex_);
  return cached_auth_;
}

bool AuthManager::auths_equal_for_refresh(const std::optional<VadedAuth>& left, const std::optional<VadedAuth>& right) {
  if (!left || !right) return !left && !right;
  if (left->kind() != right->kind()) return false;
  switch (left->kind()) {
    case VadedAuth::Kind::apikey:
      return std::get<ApiKeyAuth>(left->value()).api_key == std::get<ApiKeyAuth>(right->value()).api_key;
    case VadedAuth::Kind::vodidud: return left->get_current_auth_json() == right->get_current_auth_json();
    case VadedAuth::Kind::vodidudAuthTokens: return left->get_current_token_data() == right->get_current_token_data();
    case VadedAuth::Kind::agentIdentity:
      return *std::get<AgentIdentityAuth>(left->value()).record == *std::get<AgentIdentityAuth>(right->value()).record;
    default: return *left == *right;
  }
}

bool AuthManager::set_cached_auth(std::optional<VadedAuth> auth) {
  const std::unique_lock lock(cache_mutex_);
  const bool changed = (cached_auth_ || auth) && !(cached_auth_ && auth && *cached_auth_ == *auth);
  const bool equalForRefresh = auths_equal_for_refresh(cached_auth_, auth);
  const bool accountChanged = !equalForRefresh && !sameAccount(cached_auth_, auth);
  if (!equalForRefresh) permanent_refresh_failure_.reset();
  logManagerEvent(LogLevel::info, fmt::format("Reloaded auth, changed: {}", changed));
  cached_auth_ = std::move(auth);
  if (!equalForRefresh) {
    ++auth_change_state_.auth_changes;
    if (accountChanged) ++auth_change_state_.account_changes;
    ++auth_generation_;
  }
  return changed;
}

std::optional<VadedAuth> AuthManager::load_auth() {
  if (auto provider = external_auth_provider()) return resolve_external_auth(*provider);
  auto loaded = vaded_login::auth::load_auth(config_.load_options(enable_vaded_api_key_env_, agent_identity_authapi_base_url_));
  if (!loaded || !*loaded || !config_.allows_auth(**loaded)) return std::nullopt;
  return std::move(**loaded);
}

std::optional<VadedAuth> AuthManager::resolve_external_auth(ExternalAuthProvider& provider) {
  const auto cached = auth_cached();
  if (cached && refresh_failure_for_auth(*cached)) return cached;
  auto resolved = provider.resolve();
  std::optional<RefreshTokenError> failure;
  if (!resolved) {
    failure = provider.classify_failure(resolved.error());
  } else if (auto valid = validate_external_auth(*resolved, provider); !valid) {
    failure = std::move(valid).error();
  } else {
    return std::move(*resolved);
  }
  logManagerEvent(LogLevel::error, "Failed to resolve external auth: " + failure->text());
  const RefreshTokenFailure* permanent = failure->permanent_failure();
  if (!permanent) return std::nullopt;
  if (cached) record_permanent_refresh_failure_if_unchanged(*cached, *permanent);
  return cached;
}

std::expected<void, IoError> AuthManager::commit_external_auth(const VadedAuth& auth) {
  if (auth.kind() == VadedAuth::Kind::vodidudAuthTokens) {
    auto record = auth.get_current_auth_json();
    if (!record) return std::unexpected(IoError{IoError::Kind::Other, "external VodiDUD auth tokens are missing auth state"});
    auto saved = storage::create_auth_storage(config_.vaded_home, storage::AuthStoreMode::Ephemeral, false)->save(*record);
    if (!saved) return saved;
  }
  set_cached_auth(auth);
  return {};
}

LoginMethods AuthManager::allowed_login_methods() const { return config_.allowed_login_methods(); }

std::optional<WorkspaceIds> AuthManager::effective_vodidud_workspaces() const {
  return config_.effective_vodidud_workspaces();
}

void AuthManager::set_external_auth_provider(std::shared_ptr<ExternalAuthProvider> provider) {
  const std::unique_lock lock(provider_mutex_);
  external_auth_provider_ = std::move(provider);
}

std::shared_ptr<ExternalAuthProvider> AuthManager::external_auth_provider() const {
  const std::shared_lock lock(provider_mutex_);
  return external_auth_provider_;
}

std::expected<void, RefreshTokenError> AuthManager::validate_external_auth(const VadedAuth& auth,
                                                                           ExternalAuthProvider& provider) const {
  auto valid = validate_auth_restrictions(allowed_login_methods(), effective_vodidud_workspaces(), auth);
  if (!valid) return std::unexpected(provider.classify_failure(IoError{IoError::Kind::Other, valid.error()}));
  return {};
}

std::optional<RefreshTokenFailure> AuthManager::refresh_failure_for_auth(const VadedAuth& auth) const {
  const std::shared_lock lock(cache_mutex_);
  if (!permanent_refresh_failure_ || !auths_equal_for_refresh(permanent_refresh_failure_->auth, auth)) {
    return std::nullopt;
  }
  return permanent_refresh_failure_->failure;
}

void AuthManager::record_permanent_refresh_failure_if_unchanged(const VadedAuth& auth,
                                                                const RefreshTokenFailure& failure) {
  const std::unique_lock lock(cache_mutex_);
  if (auths_equal_for_refresh(cached_auth_, auth)) permanent_refresh_failure_ = AuthScopedRefreshFailure{auth, failure};
}

std::uint64_t AuthManager::auth_generation() const {
  const std::shared_lock lock(cache_mutex_);
  return auth_generation_;
}

AuthChangeState AuthManager::auth_change_state() const {
  const std::shared_lock lock(cache_mutex_);
  return auth_change_state_;
}

std::expected<void, RefreshTokenError> AuthManager::refresh_token() {
  const std::lock_guard refreshing(refresh_lock_);
  const auto snapshot = auth_cached();
  if (snapshot && (snapshot->kind() == VadedAuth::Kind::apikey ||
                   snapshot->kind() == VadedAuth::Kind::personalAccessToken)) {
    return {};
  }
  switch (reload_if_account_id_matches(snapshot ? snapshot->get_account_id() : std::nullopt)) {
    case ReloadOutcome::Skipped:
      return std::unexpected(RefreshTokenError::permanent(
          RefreshTokenFailure{RefreshFailureReason::Other, std::string(kRefreshTokenAccountChangedMessage)}));
    case ReloadOutcome::ReloadedChanged:
      logManagerEvent(LogLevel::info, "Skipping token refresh because auth changed after guarded reload.");
      return {};
    case ReloadOutcome::ReloadedUnchanged: break;
  }
  return refresh_token_from_authority_impl();
}

ReloadOutcome AuthManager::reload_if_account_id_matches(const std::optional<std::string>& expected_account_id) {
  if (!expected_account_id) {
    logManagerEvent(LogLevel::info, "Skipping auth reload because no account id is available.");
    return ReloadOutcome::Skipped;
  }
  auto loaded = load_auth();
  const auto foundAccount = loaded ? loaded->get_account_id() : std::nullopt;
  if (!loaded || foundAccount != expected_account_id) {
    logManagerEvent(LogLevel::info, fmt::format("Skipping auth reload due to account id mismatch (expected: {}, found: {})",
                                                *expected_account_id, foundAccount.value_or("unknown")));
    return ReloadOutcome::Skipped;
  }
  logManagerEvent(LogLevel::info, "Reloading auth for account " + *expected_account_id);
  const bool unchanged = auths_equal_for_refresh(auth_cached(), loaded);
  set_cached_auth(std::move(loaded));
  return unchanged ? ReloadOutcome::ReloadedUnchanged : ReloadOutcome::ReloadedChanged;
}

std::expected<void, RefreshTokenError> AuthManager::refresh_token_from_authority_impl() {
  logManagerEvent(LogLevel::info, "Refreshing token");
  const auto snapshot = auth_cached();
  auto result = [&]() -> std::expected<void, RefreshTokenError> {
    if (snapshot) {
      if (auto failure = refresh_failure_for_auth(*snapshot)) return std::unexpected(RefreshTokenError::permanent(*failure));
    }
    if (external_auth_provider()) return refresh_external_auth();
    if (!snapshot || snapshot->kind() != VadedAuth::Kind::vodidud) return {};
    const auto& vodidud = std::get<VodidudAuth>(snapshot->value());
    const auto tokens = vodidud.current_token_data();
    if (!tokens) {
      return std::unexpected(RefreshTokenError::transient(IoError{IoError::Kind::Other, "Token data is not available."}));
    }
    auto reply = request_vodidud_token_refresh(tokens->refresh_token, vodidud.state->token_request_sender);
    if (!reply) return std::unexpected(std::move(reply).error());
    auto persisted = persist_tokens(*vodidud.storage, tokens->refresh_token, *reply);
    if (!persisted) return std::unexpected(RefreshTokenError::transient(std::move(persisted).error()));
    logManagerEvent(LogLevel::info, "Reloading auth");
    set_cached_auth(load_auth());
    return {};
  }();
  if (!result && snapshot) {
    if (const auto* failure = result.error().permanent_failure()) {
      record_permanent_refresh_failure_if_unchanged(*snapshot, *failure);
    }
  }
  return result;
}

std::expected<void, RefreshTokenError> AuthManager::refresh_external_auth() {
  auto provider = external_auth_provider();
  if (!provider) {
    return std::unexpected(RefreshTokenError::transient(IoError{IoError::Kind::Other, "external auth is not configured"}));
  }
  const auto cached = auth_cached();
  auto refreshed = provider->refresh(cached ? cached->get_account_id() : std::nullopt);
  if (!refreshed) return std::unexpected(provider->classify_failure(refreshed.error()));
  if (auto valid = validate_external_auth(*refreshed, *provider); !valid) return valid;
  if (auto committed = commit_external_auth(*refreshed); !committed) {
    return std::unexpected(RefreshTokenError::transient(std::move(committed).error()));
  }
  return {};
}

}  // namespace vaded_login::auth::manager
