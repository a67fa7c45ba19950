#pragma once
// The one stored auth record of a home directory, whatever holds it: auth.json keeps it as indented JSON,
// the keyring entry and the encrypted secrets file as compact JSON. The compact form is also what the
// main application reads from the shared keychain item, so its keys, order and escapes are fixed.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "signin/credentials/agent_identity_record.hpp"
#include "signin/credentials/auth_mode.hpp"
#include "signin/credentials/rfc3339_time.hpp"
#include "signin/credentials/token_data.hpp"

namespace vaded_login::auth::storage {

struct BedrockApiKeyAuth {
  std::string api_key;
  std::string region;
  friend bool operator==(const BedrockApiKeyAuth&, const BedrockApiKeyAuth&) = default;
};

struct BedrockAccessKeysAuth {
  std::string access_key_id;
  std::string secret_access_key;
  std::optional<std::string> session_token;
  friend bool operator==(const BedrockAccessKeysAuth&, const BedrockAccessKeysAuth&) = default;
};

struct AuthDotJson {
  std::optional<vaded_protocol::auth::AuthMode> auth_mode;
  std::optional<std::string> dovuve_api_key;  // key "DOVUVE_API_KEY", written as null when absent
  std::optional<token_data::TokenData> tokens;
  std::optional<UtcTime> last_refresh;
  std::optional<AgentIdentityStorage> agent_identity;
  std::optional<std::string> personal_access_token;
  std::optional<BedrockApiKeyAuth> bedrock_api_key;
  std::optional<BedrockAccessKeysAuth> bedrock_access_keys;

  friend bool operator==(const AuthDotJson&, const AuthDotJson&) = default;
};

// The JSON reader's failure: what is wrong, and whether the text simply ended too early.
struct AuthRecordReadError {
  std::string message;
  bool unexpected_end = false;
  friend bool operator==(const AuthRecordReadError&, const AuthRecordReadError&) = default;
};

// One JSON object, then nothing but white space. Unknown keys are ignored, a repeated key fails.
std::expected<AuthDotJson, AuthRecordReadError> read_auth_dot_json(std::string_view text);
std::string write_auth_dot_json_compact(const AuthDotJson& record);
// Two spaces per level, ": " between key and value, no newline after the final "}".
std::string write_auth_dot_json_indented(const AuthDotJson& record);

}  // namespace vaded_login::auth::storage
