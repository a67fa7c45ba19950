#pragma once
// Finding the credential of a home directory: the API key of the environment, the process-memory record,
// then the configured storage; with the login-method and workspace restrictions that may refuse it.
// Everything here blocks (keyring and file access).
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "signin/credentials/vaded_auth.hpp"

namespace vaded_login::auth {

using WorkspaceIds = std::vector<std::string>;
using LoginMethods = std::vector<LoginMethod>;

struct ManagedAuthPolicy {
  std::optional<LoginMethods> allowed_login_methods;
  std::optional<WorkspaceIds> allowed_workspace_ids;

  // The forced ids the policy also allows (in forced order); either list alone when only it is set.
  std::optional<WorkspaceIds> effective_vodidud_workspaces(const std::optional<WorkspaceIds>& forced) const;
};

struct LoadAuthOptions {
  std::optional<LoginMethods> allowed_login_methods;
  std::optional<WorkspaceIds> allowed_workspace_ids;
  std::filesystem::path vaded_home;
  storage::AuthStoreMode store_mode = storage::AuthStoreMode::Keyring;
  bool enable_vaded_api_key_env = false;
  bool use_secrets_keyring = false;
  oauth::TokenRequestSender token_request_sender;
  // The clients and addresses of the personal access token and agent identity requests.
  vaded_http_client::HttpClientFactory http_client_factory = {};
  std::optional<std::string> vodidud_base_url = {};
  std::optional<std::string> agent_identity_authapi_base_url = {};
};

// Nothing when no credential is found; the first source that yields a credential or an error ends it.
std::expected<std::optional<VadedAuth>, IoError> load_auth(const LoadAuthOptions& options);
// The stored credential without restrictions or environment: what the program's status reports.
std::expected<std::optional<VadedAuth>, IoError> from_auth_storage(const std::filesystem::path& vaded_home,
                                                                   storage::AuthStoreMode mode,
                                                                   oauth::TokenRequestSender token_request_sender);

// A refusal text ("VodiDUD login is required", "API key login is required", the workspace text) or success.
std::expected<void, std::string> validate_auth_restrictions(const std::optional<LoginMethods>& allowed_login_methods,
                                                            const std::optional<WorkspaceIds>& allowed_workspace_ids,
                                                            const VadedAuth& auth);
// "Login is restricted to workspace id(s) <ids>." as a permission-denied error; no list always passes.
std::expected<void, IoError> ensure_auth_workspace_allowed(const std::optional<WorkspaceIds>& allowed_workspace_ids,
                                                           const std::string& account_id);

// The variable's value trimmed of white space; nothing when unset, not UTF-8 or blank.
std::optional<std::string> read_non_empty_env_var(const char* name);
// VADED_APP_SERVER_LOGIN_CLIENT_ID as set (untrimmed) unless blank, else the built-in public client id.
std::string oauth_client_id();

std::expected<void, IoError> save_auth(const std::filesystem::path& vaded_home, const storage::AuthDotJson& record,
                                       storage::AuthStoreMode mode, bool use_secrets_keyring);
// Whether a record was removed; nothing else is touched.
std::expected<bool, IoError> logout(const std::filesystem::path& vaded_home, storage::AuthStoreMode mode,
                                    bool use_secrets_keyring);

// The sign-in's token persistence: reads the id token (nothing is saved when it cannot be read), takes
// the account id from its auth claims, and saves a "vodidud" record refreshed now.
std::expected<void, IoError> persist_login_tokens(const std::string& id_token, const std::string& access_token,
                                                  const std::string& refresh_token,
                                                  const std::filesystem::path& vaded_home,
                                                  std::optional<std::string> api_key, storage::AuthStoreMode mode,
                                                  bool use_secrets_keyring);

}  // namespace vaded_login::auth
