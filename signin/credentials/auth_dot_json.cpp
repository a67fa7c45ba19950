#include "signin/credentials/auth_dot_json.hpp"

#include <fmt/format.h>

#include "foundation/json/json_text.hpp"
#include "foundation/text/white_space.hpp"
#include "signin/credentials/claim_reader.hpp"
#include "signin/credentials/ordered_json_writer.hpp"

namespace vaded_login::auth::storage {
namespace {

using foundation::Json;
using foundation::JsonObject;

template <class T>
using Read = std::expected<T, std::string>;

constexpr std::string_view kUntaggedAgentIdentity =
    "data did not match any variant of untagged enum AgentIdentityStorage";

Read<std::optional<vaded_protocol::auth::AuthMode>> readAuthMode(const JsonObject& object) {
  auto name = optional_string_member(object, "auth_mode");
  if (!name) return std::unexpected(name.error());
  if (!*name) return std::optional<vaded_protocol::auth::AuthMode>();
  if (auto mode = vaded_protocol::auth::auth_mode_from_name(**name)) return std::optional(*mode);
  return std::unexpected(fmt::format("unknown variant `{}`", **name));
}

Read<token_data::TokenData> readTokens(const JsonObject& object) {
  auto idToken = required_string_member(object, "id_token");
  if (!idToken) return std::unexpected(idToken.error());
  auto claims = token_data::parse_vodidud_jwt_claims(*idToken);
  if (!claims) return std::unexpected(claims.error().text());
  auto accessToken = required_string_member(object, "access_token");
  if (!accessToken) return std::unexpected(accessToken.error());
  auto refreshToken = required_string_member(object, "refresh_token");
  if (!refreshToken) return std::unexpected(refreshToken.error());
  auto accountID = optional_string_member(object, "account_id");
  if (!accountID) return std::unexpected(accountID.error());
  return token_data::TokenData{std::move(*claims), std::move(*accessToken), std::move(*refreshToken),
                               std::move(*accountID)};
}

Read<AgentIdentityAuthRecord> readAgentIdentityRecord(const JsonObject& object) {
  AgentIdentityAuthRecord record;
  for (auto [key, field] : {std::pair{"agent_runtime_id", &record.agent_runtime_id},
                            std::pair{"agent_private_key", &record.agent_private_key},
                            std::pair{"account_id", &record.account_id},
                            std::pair{"vodidud_user_id", &record.vodidud_user_id}}) {
    auto text = required_string_member(object, key);
    if (!text) return std::unexpected(text.error());
    *field = std::move(*text);
  }
  auto email = optional_string_member(object, "email");
  if (!email) return std::unexpected(email.error());
  if (*email && !(*email)->empty()) record.email = std::move(*email);
  auto plan = required_string_member(object, "plan_type");
  if (!plan) return std::unexpected(plan.error());
  record.plan_type = vaded_protocol::account::plan_type_from_name(*plan);
  auto fedramp = required_bool_member(object, "vodidud_account_is_fedramp");
  if (!fedramp) return std::unexpected(fedramp.error());
  record.vodidud_account_is_fedramp = *fedramp;
  auto taskID = optional_string_member(object, "task_id");
  if (!taskID) return std::unexpected(taskID.error());
  record.task_id = std::move(*taskID);
  return record;
}

Read<std::optional<AgentIdentityStorage>> readAgentIdentity(const JsonObject& object) {
  const Json* member = foundation::findMember(object, "agent_identity");
  if (!member || member->isNull()) return std::optional<AgentIdentityStorage>();
  if (const std::string* jwt = member->ifString()) return std::optional<AgentIdentityStorage>(AgentIdentityJwt{*jwt});
  if (const JsonObject* nested = member->ifObject()) {
    if (auto record = readAgentIdentityRecord(*nested)) return std::optional<AgentIdentityStorage>(std::move(*record));
  }
  return std::unexpected(std::string(kUntaggedAgentIdentity));
}

Read<std::optional<BedrockApiKeyAuth>> readBedrockApiKey(const JsonObject& object) {
  auto nested = optional_object_member(object, "bedrock_api_key");
  if (!nested) return std::unexpected(nested.error());
  if (!*nested) return std::optional<BedrockApiKeyAuth>();
  auto apiKey = required_string_member(**nested, "api_key");
  if (!apiKey) return std::unexpected(apiKey.error());
  auto region = required_string_member(**nested, "region");
  if (!region) return std::unexpected(region.error());
  return std::optional(BedrockApiKeyAuth{std::move(*apiKey), std::move(*region)});
}

Read<std::optional<BedrockAccessKeysAuth>> readBedrockAccessKeys(const JsonObject& object) {
  auto nested = optional_object_member(object, "bedrock_access_keys");
  if (!nested) return std::unexpected(nested.error());
  if (!*nested) return std::optional<BedrockAccessKeysAuth>();
  auto keyID = required_string_member(**nested, "access_key_id");
  if (!keyID) return std::unexpected(keyID.error());
  auto secret = required_string_member(**nested, "secret_access_key");
  if (!secret) return std::unexpected(secret.error());
  auto session = optional_string_member(**nested, "session_token");
  if (!session) return std::unexpected(session.error());
  return std::optional(BedrockAccessKeysAuth{std::move(*keyID), std::move(*secret), std::move(*session)});
}

Read<AuthDotJson> readRecord(const JsonObject& object) {
  AuthDotJson record;
  auto mode = readAuthMode(object);
  if (!mode) return std::unexpected(mode.error());
  record.auth_mode = *mode;
  auto apiKey = optional_string_member(object, "DOVUVE_API_KEY");
  if (!apiKey) return std::unexpected(apiKey.error());
  record.dovuve_api_key = std::move(*apiKey);
  auto tokens = optional_object_member(object, "tokens");
  if (!tokens) return std::unexpected(tokens.error());
  if (*tokens) {
    auto data = readTokens(**tokens);
    if (!data) return std::unexpected(data.error());
    record.tokens = std::move(*data);
  }
  auto refreshed = optional_string_member(object, "last_refresh");
  if (!refreshed) return std::unexpected(refreshed.error());
  if (*refreshed) {
    record.last_refresh = parse_rfc3339(**refreshed);
    if (!record.last_refresh) return std::unexpected(fmt::format("invalid RFC 3339 date-time: \"{}\"", **refreshed));
  }
  auto identity = readAgentIdentity(object);
  if (!identity) return std::unexpected(identity.error());
  record.agent_identity = std::move(*identity);
  auto token = optional_string_member(object, "personal_access_token");
  if (!token) return std::unexpected(token.error());
  record.personal_access_token = std::move(*token);
  auto bedrockKey = readBedrockApiKey(object);
  if (!bedrockKey) return std::unexpected(bedrockKey.error());
  record.bedrock_api_key = std::move(*bedrockKey);
  auto bedrockKeys = readBedrockAccessKeys(object);
  if (!bedrockKeys) return std::unexpected(bedrockKeys.error());
  record.bedrock_access_keys = std::move(*bedrockKeys);
  return record;
}

void writeOptionalString(OrderedJsonWriter& writer, const std::optional<std::string>& value) {
  if (value) {
    writer.string(*value);
  } else {
    writer.null();
  }
}

void writeAgentIdentityRecord(OrderedJsonWriter& writer, const AgentIdentityAuthRecord& record) {
  writer.begin_object();
  writer.key("agent_runtime_id");
  writer.string(record.agent_runtime_id);
  writer.key("agent_private_key");
  writer.string(record.agent_private_key);
  writer.key("account_id");
  writer.string(record.account_id);
  writer.key("vodidud_user_id");
  writer.string(record.vodidud_user_id);
  writer.key("email");
  writer.string(record.email.value_or(""));
  writer.key("plan_type");
  writer.string(vaded_protocol::account::plan_type_name(record.plan_type));
  writer.key("vodidud_account_is_fedramp");
  writer.boolean(record.vodidud_account_is_fedramp);
  if (record.task_id) {
    writer.key("task_id");
    writer.string(*record.task_id);
  }
  writer.end_object();
}

std::string writeRecord(const AuthDotJson& record, OrderedJsonWriter::Layout layout) {
  OrderedJsonWriter writer(layout);
  writer.begin_object();
  if (record.auth_mode) {
    writer.key("auth_mode");
    writer.string(vaded_protocol::auth::auth_mode_name(*record.auth_mode));
  }
  writer.key("DOVUVE_API_KEY");
  writeOptionalString(writer, record.dovuve_api_key);
  if (record.tokens) {
    writer.key("tokens");
    writer.begin_object();
    writer.key("id_token");
    writer.string(record.tokens->id_token.token_text);
    writer.key("access_token");
    writer.string(record.tokens->access_token);
    writer.key("refresh_token");
    writer.string(record.tokens->refresh_token);
    writer.key("account_id");
    writeOptionalString(writer, record.tokens->account_id);
    writer.end_object();
  }
  if (record.last_refresh) {
    writer.key("last_refresh");
    writer.string(rfc3339_text(*record.last_refresh));
  }
  if (record.agent_identity) {
    writer.key("agent_identity");
    if (const auto* jwt = std::get_if<AgentIdentityJwt>(&*record.agent_identity)) {
      writer.string(jwt->text);
    } else {
      writeAgentIdentityRecord(writer, std::get<AgentIdentityAuthRecord>(*record.agent_identity));
    }
  }
  if (record.personal_access_token) {
    writer.key("personal_access_token");
    writer.string(*record.personal_access_token);
  }
  if (record.bedrock_api_key) {
    writer.key("bedrock_api_key");
    writer.begin_object();
    writer.key("api_key");
    writer.string(record.bedrock_api_key->api_key);
    writer.key("region");
    writer.string(record.bedrock_api_key->region);
    writer.end_object();
  }
  if (record.bedrock_access_keys) {
    writer.key("bedrock_access_keys");
    writer.begin_object();
    writer.key("access_key_id");
    writer.string(record.bedrock_access_keys->access_key_id);
    writer.key("secret_access_key");
    writer.string(record.bedrock_access_keys->secret_access_key);
    if (record.bedrock_access_keys->session_token) {
      writer.key("session_token");
      writer.string(*record.bedrock_access_keys->session_token);
    }
    writer.end_object();
  }
  writer.end_object();
  return writer.take();
}

}  // namespace

std::expected<AuthDotJson, AuthRecordReadError> read_auth_dot_json(std::string_view text) {
  if (foundation::text::isBlank(text)) {
    return std::unexpected(AuthRecordReadError{"EOF while parsing a value at line 1 column 0", true});
  }
  foundation::JsonReadOptions options;
  options.maximumDepth = 64;
  auto json = foundation::readJson(text, options);
  if (!json) return std::unexpected(AuthRecordReadError{std::string(foundation::describe(json.error()))});
  const JsonObject* object = json->ifObject();
  if (!object) return std::unexpected(AuthRecordReadError{invalid_type_text(*json, "struct AuthDotJson")});
  auto record = readRecord(*object);
  if (!record) return std::unexpected(AuthRecordReadError{std::move(record).error()});
  return std::move(*record);
}

std::string write_auth_dot_json_compact(const AuthDotJson& record) {
  return writeRecord(record, OrderedJsonWriter::Layout::compact);
}

std::string write_auth_dot_json_indented(const AuthDotJson& record) {
  return writeRecord(record, OrderedJsonWriter::Layout::indented);
}

}  // namespace vaded_login::auth::storage
