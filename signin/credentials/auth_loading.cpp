#include "signin/credentials/auth_loading.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"
#include "signin/credentials/agent_identity_auth.hpp"
#include "signin/credentials/agent_identity_authority.hpp"
#include "signin/credentials/personal_access_token_auth.hpp"
#include "signin/credentials/rfc3339_time.hpp"

namespace vaded_login::auth {
namespace {

bool allowsMethod(const std::optional<LoginMethods>& allowed, LoginMethod method) {
  return !allowed || std::ranges::find(*allowed, method) != allowed->end();
}

// A stored record, built into a credential when its login method is allowed.
std::expected<std::optional<VadedAuth>, IoError> credentialFromRecord(const std::optional<storage::AuthDotJson>& record,
                                                                      const LoadAuthOptions& options,
                                                                      storage::AuthStoreMode mode) {
  if (!record || !allowsMethod(options.allowed_login_methods, login_method_of(resolved_kind(*record)))) {
    return std::optional<VadedAuth>();
  }
  if (record->agent_identity) {
    auto allowed = ensure_agent_identity_workspace_allowed(options.allowed_workspace_ids, *record->agent_identity);
    if (!allowed) return std::unexpected(std::move(allowed).error());
  }
  auto auth = VadedAuth::from_auth_dot_json(*record, options.vaded_home, mode, options.use_secrets_keyring,
                                            options.token_request_sender, options.http_client_factory,
                                            options.vodidud_base_url, options.agent_identity_authapi_base_url);
  if (!auth) return std::unexpected(std::move(auth).error());
  if (const auto* token = std::get_if<PersonalAccessTokenAuth>(&auth->value())) {
    auto allowed = ensure_auth_workspace_allowed(options.allowed_workspace_ids, token->metadata.vodidud_account_id);
    if (!allowed) return std::unexpected(std::move(allowed).error());
  }
  return std::optional(std::move(*auth));
}

// A personal access token by its prefix, else an agent identity JWT.
std::expected<std::optional<VadedAuth>, IoError> credentialFromAccessToken(const std::string& access_token,
                                                                           const LoadAuthOptions& options) {
  if (is_personal_access_token(access_token)) {
    auto token = load_personal_access_token_auth(access_token, options.http_client_factory);
    if (!token) return std::unexpected(std::move(token).error());
    auto allowed = ensure_auth_workspace_allowed(options.allowed_workspace_ids, token->metadata.vodidud_account_id);
    if (!allowed) return std::unexpected(std::move(allowed).error());
    return std::optional(VadedAuth(std::move(*token)));
  }
  auto record = agent_identity_record_from_jwt(access_token);
  if (!record) return std::unexpected(std::move(record).error());
  auto allowed = ensure_auth_workspace_allowed(options.allowed_workspace_ids, record->account_id);
  if (!allowed) return std::unexpected(std::move(allowed).error());
  auto authority = require_agent_identity_authapi_base_url(options.agent_identity_authapi_base_url);
  if (!authority) return std::unexpected(std::move(authority).error());
  auto auth = VadedAuth::from_agent_identity_jwt_with_authapi_base_url(access_token, *authority, options.vodidud_base_url,
                                                                        options.http_client_factory);
  if (!auth) return std::unexpected(std::move(auth).error());
  return std::optional(std::move(*auth));
}

}  // namespace

std::optional<WorkspaceIds> ManagedAuthPolicy::effective_vodidud_workspaces(const std::optional<WorkspaceIds>& forced) const {
  if (!allowed_workspace_ids) return forced;
  if (!forced) return allowed_workspace_ids;
  WorkspaceIds both;
  for (const auto& id : *forced) {
    if (std::ranges::find(*allowed_workspace_ids, id) != allowed_workspace_ids->end()) both.push_back(id);
  }
  return both;
}

std::optional<std::string> read_non_empty_env_var(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !foundation::text::isValidUTF8(value)) return std::nullopt;
  const std::string_view trimmed = foundation::text::trimmedWhiteSpace(value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string oauth_client_id() {
  const char* value = std::getenv("VADED_APP_SERVER_LOGIN_CLIENT_ID");
  if (value != nullptr && foundation::text::isValidUTF8(value) && !foundation::text::isBlank(value)) return value;
  return CT_VODIDUD_CLIENT_ID;
}

std::expected<void, IoError> ensure_auth_workspace_allowed(const std::optional<WorkspaceIds>& allowed_workspace_ids,
                                                           const std::string& account_id) {
  if (!allowed_workspace_ids || std::ranges::find(*allowed_workspace_ids, account_id) != allowed_workspace_ids->end()) {
    return {};
  }
  return std::unexpected(IoError{IoError::Kind::PermissionDenied,
                                 fmt::format("Login is restricted to workspace id(s) {}.",
                                             fmt::join(*allowed_workspace_ids, ", "))});
}

std::expected<void, std::string> validate_auth_restrictions(const std::optional<LoginMethods>& allowed_login_methods,
                                                            const std::optional<WorkspaceIds>& allowed_workspace_ids,
                                                            const VadedAuth& auth) {
  if (!allowsMethod(allowed_login_methods, auth.login_method())) {
    const bool apiKeyAllowed = std::ranges::find(*allowed_login_methods, LoginMethod::ApiKey) != allowed_login_methods->end();
    return std::unexpected(std::string(apiKeyAllowed ? "API key login is required" : "VodiDUD login is required"));
  }
  if (!allowed_workspace_ids || auth.login_method() == LoginMethod::ApiKey) return {};
  std::optional<std::string> account = auth.get_account_id();
  if (!account) {
    if (auto tokens = auth.get_token_data()) account = tokens->id_token.vodidud_account_id;
  }
  if (account && std::ranges::find(*allowed_workspace_ids, *account) != allowed_workspace_ids->end()) return {};
  return std::unexpected(fmt::format("Login is restricted to workspace(s) {}, but current credentials belong to {}",
                                     fmt::join(*allowed_workspace_ids, ", "), account.value_or("unknown")));
}

std::expected<std::optional<VadedAuth>, IoError> load_auth(const LoadAuthOptions& options) {
  if (options.enable_vaded_api_key_env && allowsMethod(options.allowed_login_methods, LoginMethod::ApiKey)) {
    if (auto key = read_non_empty_env_var("VADED_API_KEY")) return std::optional(VadedAuth(ApiKeyAuth{std::move(*key)}));
  }

  auto memory = storage::create_auth_storage(options.vaded_home, storage::AuthStoreMode::Ephemeral, false)->load();
  if (!memory) return std::unexpected(std::move(memory).error());
  auto fromMemory = credentialFromRecord(*memory, options, storage::AuthStoreMode::Ephemeral);
  if (!fromMemory || *fromMemory) return fromMemory;

  if (allowsMethod(options.allowed_login_methods, LoginMethod::Vodidud)) {
    if (auto access_token = read_non_empty_env_var("VADED_ACCESS_TOKEN")) return credentialFromAccessToken(*access_token, options);
  }
  if (options.store_mode == storage::AuthStoreMode::Ephemeral) return std::optional<VadedAuth>();

  auto stored =
      storage::create_auth_storage(options.vaded_home, options.store_mode, options.use_secrets_keyring)->load();
  if (!stored) return std::unexpected(std::move(stored).error());
  return credentialFromRecord(*stored, options, options.store_mode);
}

std::expected<std::optional<VadedAuth>, IoError> from_auth_storage(const std::filesystem::path& vaded_home,
                                                                   storage::AuthStoreMode mode,
                                                                   oauth::TokenRequestSender token_request_sender) {
  return load_auth(LoadAuthOptions{.allowed_login_methods = std::nullopt,
                                   .allowed_workspace_ids = std::nullopt,
                                   .vaded_home = vaded_home,
                                   .store_mode = mode,
                                   .enable_vaded_api_key_env = false,
                                   .use_secrets_keyring = false,
                                   .token_request_sender = std::move(token_request_sender),
                                   .http_client_factory = {},
                                   .vodidud_base_url = std::nullopt,
                                   .agent_identity_authapi_base_url = optional_authapi_base_url(std::nullopt)});
}

std::expected<void, IoError> save_auth(const std::filesystem::path& vaded_home, const storage::AuthDotJson& record,
                                       storage::AuthStoreMode mode, bool use_secrets_keyring) {
  return storage::create_auth_storage(vaded_home, mode, use_secrets_keyring)->save(record);
}

std::expected<bool, IoError> logout(const std::filesystem::path& vaded_home, storage::AuthStoreMode mode,
                                    bool use_secrets_keyring) {
  return storage::create_auth_storage(vaded_home, mode, use_secrets_keyring)->delete_record();
}

std::expected<void, IoError> persist_login_tokens(const std::string& id_token, const std::string& access_token,
                                                  const std::string& refresh_token,
                                                  const std::filesystem::path& vaded_home,
                                                  std::optional<std::string> api_key, storage::AuthStoreMode mode,
                                                  bool use_secrets_keyring) {
  auto claims = token_data::parse_vodidud_jwt_claims(id_token);
  if (!claims) return std::unexpected(IoError{IoError::Kind::Other, claims.error().text()});
  storage::AuthDotJson record;
  record.auth_mode = vaded_protocol::auth::AuthMode::vodidud;
  record.dovuve_api_key = std::move(api_key);
  std::optional<std::string> account_id = claims->vodidud_account_id;
  record.tokens = token_data::TokenData{std::move(*claims), access_token, refresh_token, std::move(account_id)};
  record.last_refresh = utc_now();
  return save_auth(vaded_home, record, mode, use_secrets_keyring);
}

}  // namespace vaded_login::auth
