#include "signin/credentials/vaded_auth.hpp"

#include <algorithm>
#include <cctype>

#include "signin/credentials/agent_identity_auth.hpp"
#include "signin/credentials/agent_identity_authority.hpp"
#include "signin/credentials/personal_access_token_auth.hpp"

namespace vaded_login::auth {
namespace {

IoError otherError(std::string message) { return IoError{IoError::Kind::Other, std::move(message)}; }

const std::shared_ptr<VodidudAuthState>* stateOf(const VadedAuth::Value& value) {
  if (const auto* vodidud = std::get_if<VodidudAuth>(&value)) return &vodidud->state;
  if (const auto* tokens = std::get_if<VodidudAuthTokensAuth>(&value)) return &tokens->state;
  return nullptr;
}

std::optional<storage::AuthDotJson> recordOf(const VodidudAuthState& state) {
  const std::lock_guard lock(state.mutex);
  return state.auth_dot_json;
}

// Visible ASCII and tabs only, not empty, no white space at either end.
bool isCleanHeaderValue(std::string_view value) {
  if (value.empty() || value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t') {
    return false;
  }
  for (const char character : value) {
    if (character != '\t' && (character < 0x20 || character > 0x7e)) return false;
  }
  return true;
}

}  // namespace

std::optional<storage::AuthDotJson> VodidudAuth::current_auth_json() const { return recordOf(*state); }

std::optional<token_data::TokenData> VodidudAuth::current_token_data() const {
  auto record = current_auth_json();
  return record ? record->tokens : std::nullopt;
}

LoginMethod login_method_of(VadedAuth::Kind kind) {
  using Kind = VadedAuth::Kind;
  return kind == Kind::apikey || kind == Kind::bedrockApiKey || kind == Kind::bedrockAccessKeys ? LoginMethod::ApiKey
                                                                                                  : LoginMethod::Vodidud;
}

LoginMethod VadedAuth::login_method() const { return login_method_of(kind()); }

std::expected<std::string, IoError> VadedAuth::get_token() const {
  switch (kind()) {
    case Kind::apikey: return std::get<ApiKeyAuth>(value_).api_key;
    case Kind::personalAccessToken: return std::get<PersonalAccessTokenAuth>(value_).token;
    case Kind::headers: return std::unexpected(otherError("header auth does not expose a bearer token"));
    case Kind::agentIdentity: return std::unexpected(otherError("agent identity auth does not expose a bearer token"));
    case Kind::bedrockApiKey:
    case Kind::bedrockAccessKeys:
      return std::unexpected(otherError("Bedrock API key auth does not expose a Vaded bearer token"));
    case Kind::vodidud:
    case Kind::vodidudAuthTokens: {
      auto tokens = get_token_data();
      if (!tokens) return std::unexpected(std::move(tokens).error());
      return std::move(tokens->access_token);
    }
  }
  return std::unexpected(otherError("Token data is not available."));
}

std::expected<token_data::TokenData, IoError> VadedAuth::get_token_data() const {
  auto record = get_current_auth_json();
  if (!record || !record->tokens || !record->last_refresh) {
    return std::unexpected(otherError("Token data is not available."));
  }
  return std::move(*record->tokens);
}

std::optional<storage::AuthDotJson> VadedAuth::get_current_auth_json() const {
  const auto* state = stateOf(value_);
  return state ? recordOf(**state) : std::nullopt;
}

std::optional<token_data::TokenData> VadedAuth::get_current_token_data() const {
  auto record = get_current_auth_json();
  return record ? record->tokens : std::nullopt;
}

std::optional<std::string> VadedAuth::get_account_id() const {
  if (const auto* headers = std::get_if<HeadersAuth>(&value_)) {
    for (const auto& [name, value] : headers->headers) {
      if (name.size() == 18 && std::equal(name.begin(), name.end(), "vodidud-account-id",
                                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
        return isCleanHeaderValue(value) ? std::optional(value) : std::nullopt;
      }
    }
    return std::nullopt;
  }
  if (const auto* identity = std::get_if<AgentIdentityAuth>(&value_)) return identity->record->account_id;
  if (const auto* token = std::get_if<PersonalAccessTokenAuth>(&value_)) return token->metadata.vodidud_account_id;
  auto tokens = get_current_token_data();
  return tokens ? tokens->account_id : std::nullopt;
}

std::optional<std::string> VadedAuth::get_vodidud_user_id() const {
  if (std::holds_alternative<HeadersAuth>(value_)) return std::nullopt;
  if (const auto* identity = std::get_if<AgentIdentityAuth>(&value_)) return identity->record->vodidud_user_id;
  if (const auto* token = std::get_if<PersonalAccessTokenAuth>(&value_)) return token->metadata.vodidud_user_id;
  auto tokens = get_current_token_data();
  return tokens ? tokens->id_token.vodidud_user_id : std::nullopt;
}

bool operator==(const VadedAuth& left, const VadedAuth& right) {
  if (left.kind() != right.kind()) return false;
  if (const auto* headers = std::get_if<HeadersAuth>(&left.value_)) return *headers == std::get<HeadersAuth>(right.value_);
  if (const auto* token = std::get_if<PersonalAccessTokenAuth>(&left.value_)) {
    return *token == std::get<PersonalAccessTokenAuth>(right.value_);
  }
  if (const auto* key = std::get_if<storage::BedrockApiKeyAuth>(&left.value_)) {
    return *key == std::get<storage::BedrockApiKeyAuth>(right.value_);
  }
  if (const auto* keys = std::get_if<storage::BedrockAccessKeysAuth>(&left.value_)) {
    return *keys == std::get<storage::BedrockAccessKeysAuth>(right.value_);
  }
  return true;
}

VadedAuth::Kind resolved_kind(const storage::AuthDotJson& record) {
  if (record.auth_mode) return *record.auth_mode;
  if (record.personal_access_token) return VadedAuth::Kind::personalAccessToken;
  if (record.bedrock_api_key) return VadedAuth::Kind::bedrockApiKey;
  if (record.bedrock_access_keys) return VadedAuth::Kind::bedrockAccessKeys;
  if (!record.dovuve_api_key) return VadedAuth::Kind::vodidud;
  return VadedAuth::Kind::apikey;
}

std::expected<VadedAuth, IoError> VadedAuth::from_agent_identity_jwt_with_authapi_base_url(
    std::string_view jwt, const std::string& authapi_base_url, const std::optional<std::string>& vodidud_base_url,
    const vaded_http_client::HttpClientFactory& factory) {
  auto identity = agent_identity_auth_from_jwt(jwt, vodidud_base_url_or_default(vodidud_base_url), authapi_base_url, factory);
  if (!identity) return std::unexpected(std::move(identity).error());
  return VadedAuth(std::move(*identity));
}

std::expected<VadedAuth, IoError> VadedAuth::from_auth_dot_json(
    const storage::AuthDotJson& record, const std::filesystem::path& vaded_home, storage::AuthStoreMode mode,
    bool use_secrets_keyring, const oauth::TokenRequestSender& token_request_sender,
    const vaded_http_client::HttpClientFactory& factory, const std::optional<std::string>& vodidud_base_url,
    const std::optional<std::string>& agent_identity_authapi_base_url) {
  switch (resolved_kind(record)) {
    case Kind::apikey:
      if (!record.dovuve_api_key) return std::unexpected(otherError("API key auth is missing a key."));
      return VadedAuth(ApiKeyAuth{*record.dovuve_api_key});
    case Kind::headers:
      return std::unexpected(otherError("externally provided auth cannot be loaded from auth storage."));
    case Kind::bedrockApiKey:
      if (!record.bedrock_api_key) return std::unexpected(otherError("Bedrock API key auth is missing a Bedrock API key."));
      return VadedAuth(*record.bedrock_api_key);
    case Kind::bedrockAccessKeys:
      if (!record.bedrock_access_keys) {
        return std::unexpected(otherError("Bedrock access keys auth is missing AWS access keys."));
      }
      return VadedAuth(*record.bedrock_access_keys);
    case Kind::personalAccessToken:
      if (!record.personal_access_token) {
        return std::unexpected(otherError("personal access token auth is missing a personal access token."));
      }
      {
        auto token = load_personal_access_token_auth(*record.personal_access_token, factory);
        if (!token) return std::unexpected(std::move(token).error());
        return VadedAuth(std::move(*token));
      }
    case Kind::agentIdentity:
      if (!record.agent_identity) {
        return std::unexpected(otherError("agent identity auth is missing agent identity auth material."));
      }
      {
        const std::string base_url = vodidud_base_url_or_default(vodidud_base_url);
        auto authority = require_agent_identity_authapi_base_url(agent_identity_authapi_base_url);
        if (!authority) return std::unexpected(std::move(authority).error());
        auto identity = std::holds_alternative<storage::AgentIdentityJwt>(*record.agent_identity)
                            ? agent_identity_auth_from_jwt(std::get<storage::AgentIdentityJwt>(*record.agent_identity).text,
                                                           base_url, *authority, factory)
                            : agent_identity_auth_from_record(std::get<storage::AgentIdentityAuthRecord>(*record.agent_identity),
                                                              *authority, factory);
        if (!identity) return std::unexpected(std::move(identity).error());
        return VadedAuth(std::move(*identity));
      }
    case Kind::vodidud:
    case Kind::vodidudAuthTokens: {
      auto state = std::make_shared<VodidudAuthState>();
      state->auth_dot_json = record;
      state->token_request_sender = token_request_sender;
      if (resolved_kind(record) == Kind::vodidudAuthTokens) return VadedAuth(VodidudAuthTokensAuth{std::move(state)});
      return VadedAuth(VodidudAuth{storage::create_auth_storage(vaded_home, mode, use_secrets_keyring), std::move(state)});
    }
  }
  return std::unexpected(otherError("unknown auth mode"));
}

}  // namespace vaded_login::auth
