#pragma once
// A loaded credential: one of eight kinds. Copies are cheap: a VodiDUD credential shares its storage
// and its current record (so a refresh through one copy shows through all), an agent identity its record.
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "signin/credentials/auth_storage.hpp"
#include "signin/http/outbound_proxy.hpp"
#include "signin/oauth/oauth_client.hpp"

namespace vaded_login::auth {

enum class LoginMethod { Vodidud = 0, ApiKey = 1 };

// The record of a VodiDUD credential as loaded, shared by every copy, and the sender of its refresh.
struct VodidudAuthState {
  mutable std::mutex mutex;
  std::optional<storage::AuthDotJson> auth_dot_json;
  oauth::TokenRequestSender token_request_sender;
};

struct ApiKeyAuth {
  std::string api_key;
};
struct VodidudAuth {
  std::shared_ptr<storage::AuthStorageBackend> storage;
  std::shared_ptr<VodidudAuthState> state;

  std::optional<storage::AuthDotJson> current_auth_json() const;
  std::optional<token_data::TokenData> current_token_data() const;
};
struct VodidudAuthTokensAuth {
  std::shared_ptr<VodidudAuthState> state;
};
struct HeadersAuth {
  std::vector<std::pair<std::string, std::string>> headers;  // names as given, values in order
  friend bool operator==(const HeadersAuth&, const HeadersAuth&) = default;
};
struct AgentIdentityAuth {
  std::shared_ptr<const storage::AgentIdentityAuthRecord> record;
};
struct PersonalAccessTokenMetadata {
  std::optional<std::string> email;
  std::string vodidud_user_id;
  std::string vodidud_account_id;
  std::string vodidud_plan_type;
  bool vodidud_account_is_fedramp = false;
  friend bool operator==(const PersonalAccessTokenMetadata&, const PersonalAccessTokenMetadata&) = default;
};
struct PersonalAccessTokenAuth {
  std::string token;
  PersonalAccessTokenMetadata metadata;
  friend bool operator==(const PersonalAccessTokenAuth&, const PersonalAccessTokenAuth&) = default;
};

class VadedAuth {
 public:
  using Kind = vaded_protocol::auth::AuthMode;
  using Value = std::variant<ApiKeyAuth, VodidudAuth, VodidudAuthTokensAuth, HeadersAuth, AgentIdentityAuth,
                             PersonalAccessTokenAuth, storage::BedrockApiKeyAuth, storage::BedrockAccessKeysAuth>;

  explicit VadedAuth(Value value) : value_(std::move(value)) {}

  // The kind's value equals its auth mode's.
  Kind kind() const { return static_cast<Kind>(value_.index()); }
  LoginMethod login_method() const;
  const Value& value() const { return value_; }

  std::expected<std::string, IoError> get_token() const;
  // Only with a current record that has both tokens and a refresh time.
  std::expected<token_data::TokenData, IoError> get_token_data() const;
  std::optional<storage::AuthDotJson> get_current_auth_json() const;
  std::optional<token_data::TokenData> get_current_token_data() const;
  std::optional<std::string> get_account_id() const;
  std::optional<std::string> get_vodidud_user_id() const;

  // Same kind; headers, personal access tokens and the Bedrock kinds also compare their content, the
  // other four kinds are equal by kind alone.
  friend bool operator==(const VadedAuth& left, const VadedAuth& right);

  // A credential of any kind from a stored record (kind from auth_mode, or derived from the members).
  // Blocking: a personal access token asks for its account, an agent identity may register its task.
  static std::expected<VadedAuth, IoError> from_auth_dot_json(
      const storage::AuthDotJson& record, const std::filesystem::path& vaded_home, storage::AuthStoreMode mode,
      bool use_secrets_keyring, const oauth::TokenRequestSender& token_request_sender,
      const vaded_http_client::HttpClientFactory& factory, const std::optional<std::string>& vodidud_base_url,
      const std::optional<std::string>& agent_identity_authapi_base_url);
  // An agent identity from a JWT verified against the key set; the VodiDUD base URL defaults to the backend's.
  static std::expected<VadedAuth, IoError> from_agent_identity_jwt_with_authapi_base_url(
      std::string_view jwt, const std::string& authapi_base_url, const std::optional<std::string>& vodidud_base_url,
      const vaded_http_client::HttpClientFactory& factory);

 private:
  Value value_;
};

// The kind a stored record stands for: its auth_mode, else derived from the members present.
VadedAuth::Kind resolved_kind(const storage::AuthDotJson& record);
LoginMethod login_method_of(VadedAuth::Kind kind);

}  // namespace vaded_login::auth
