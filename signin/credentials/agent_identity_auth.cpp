#include "signin/credentials/agent_identity_auth.hpp"

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"
#include "signin/backend/typed_record_reader.hpp"
#include "signin/credentials/agent_identity_authority.hpp"
#include "signin/http/await_result.hpp"
#include "signin/http/log_event.hpp"
#include "signin/oauth/client_identity.hpp"

namespace vaded_login::auth {
namespace {

using vaded_agent_identity::RegistrationFailure;

constexpr std::string_view kRegisterTaskKeys[] = {"task_id", "taskId", "encrypted_task_id", "encryptedTaskId"};
constexpr std::size_t kRegistrationBodyLimit = 512;
constexpr std::chrono::seconds kRegistrationTimeLimit{30};
constexpr std::chrono::seconds kKeySetTimeLimit{10};

IoError other_io_error(std::string message) { return IoError{IoError::Kind::Other, std::move(message)}; }

// At most the first 512 characters of a longer body, then "...".
std::string registration_body_excerpt(const std::string& body) {
  const std::string text = foundation::text::replacingInvalidUTF8(body);
  if (text.size() <= kRegistrationBodyLimit) return text;
  std::size_t end = 0;
  for (std::size_t characters = 0; end < text.size() && characters < kRegistrationBodyLimit; ++characters) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end) + "...";
}

RegistrationFailure failure_with_cause(std::string message, RegistrationFailure cause) {
  return RegistrationFailure{std::move(message), {}, std::make_shared<const RegistrationFailure>(std::move(cause))};
}

RegistrationFailure request_failure_link(const vaded_http_client::RouteAwareRequestError& error) {
  if (error.transport) return RegistrationFailure{error.text(), *error.transport};
  return RegistrationFailure{error.text()};
}

std::expected<std::string, RegistrationFailure> register_task_for_record_with_retries(
    const storage::AgentIdentityAuthRecord& record, const std::string& authapi_base_url,
    const vaded_http_client::HttpClientFactory& factory) {
  const std::string url = vaded_agent_identity::agent_task_registration_url(authapi_base_url, record.agent_runtime_id);
  const auto pool = default_client::create_client_for_route(factory);
  const vaded_agent_identity::AgentIdentityKey key{record.agent_runtime_id, record.agent_private_key};
  for (int attempt = 1;; ++attempt) {
    const std::string timestamp = vaded_agent_identity::agent_identity_timestamp(std::chrono::system_clock::now());
    auto registered = [&]() -> std::expected<std::string, RegistrationFailure> {
      auto signature = vaded_agent_identity::sign_task_registration_payload(key, timestamp);
      if (!signature) return std::unexpected(RegistrationFailure{signature.error().message});
      return register_agent_task(pool, url, timestamp, *signature, key);
    }();
    if (registered) return registered;
    if (!vaded_agent_identity::is_retryable_registration_error(registered.error())) return registered;
    RegistrationFailure retryable{"retryable agent identity registration failure: " + registered.error().message, {},
                                  std::make_shared<const RegistrationFailure>(registered.error())};
    if (attempt >= kAgentTaskRegistrationAttempts) return std::unexpected(std::move(retryable));
    vaded_http_client::write_log_event(vaded_http_client::LogEvent{
        vaded_http_client::LogLevel::warn,
        "vaded_login::auth::agent_identity",
        "agent identity registration attempt failed; retrying",
        {{"attempt", std::to_string(attempt)},
         {"max_attempts", std::to_string(kAgentTaskRegistrationAttempts)},
         {"error", retryable.message}}});
  }
}

}  // namespace

storage::AgentIdentityAuthRecord agent_identity_record_from_claims(vaded_agent_identity::AgentIdentityJwtClaims claims) {
  return storage::AgentIdentityAuthRecord{std::move(claims.agent_runtime_id),
                                          std::move(claims.agent_private_key),
                                          std::move(claims.account_id),
                                          std::move(claims.vodidud_user_id),
                                          std::move(claims.email),
                                          vaded_protocol::account::from_auth_plan(claims.plan_type),
                                          claims.vodidud_account_is_fedramp,
                                          std::nullopt};
}

std::expected<storage::AgentIdentityAuthRecord, IoError> agent_identity_record_from_jwt(std::string_view jwt) {
  auto claims = vaded_agent_identity::decode_agent_identity_jwt(jwt, nullptr);
  if (!claims) return std::unexpected(other_io_error(claims.error().message));
  return agent_identity_record_from_claims(std::move(*claims));
}

std::expected<void, IoError> ensure_agent_identity_workspace_allowed(const std::optional<WorkspaceIds>& allowed_workspace_ids,
                                                                     const storage::AgentIdentityStorage& identity) {
  if (!allowed_workspace_ids) return {};
  if (const auto* record = std::get_if<storage::AgentIdentityAuthRecord>(&identity)) {
    return ensure_auth_workspace_allowed(allowed_workspace_ids, record->account_id);
  }
  auto claims = vaded_agent_identity::decode_agent_identity_jwt(std::get<storage::AgentIdentityJwt>(identity).text, nullptr);
  if (!claims) return std::unexpected(other_io_error(claims.error().message));
  return ensure_auth_workspace_allowed(allowed_workspace_ids, claims->account_id);
}

std::expected<vaded_agent_identity::RegisterTaskResponse, std::string> read_register_task_response(std::string_view body) {
  foundation::JsonReadOptions options;
  options.maximumDepth = 128;
  const auto json = foundation::readJson(body, options);
  if (!json) return std::unexpected(std::string(foundation::describe(json.error())));
  auto fields = vaded_backend_client::RecordFields::open(*json, "RegisterTaskResponse", kRegisterTaskKeys);
  if (!fields) return std::unexpected(fields.error());
  vaded_agent_identity::RegisterTaskResponse response;
  for (auto [key, target] : {std::pair{kRegisterTaskKeys[0], &response.task_id}, std::pair{kRegisterTaskKeys[1], &response.taskId},
                             std::pair{kRegisterTaskKeys[2], &response.encrypted_task_id},
                             std::pair{kRegisterTaskKeys[3], &response.encryptedTaskId}}) {
    auto text = fields->optional(key, vaded_backend_client::read_text);
    if (!text) return std::unexpected(text.error());
    *target = std::move(*text);
  }
  return response;
}

std::expected<std::string, RegistrationFailure> register_agent_task(const vaded_http_client::RouteAwareClientPool& pool,
                                                                    const std::string& url, const std::string& timestamp,
                                                                    const std::string& signature,
                                                                    const vaded_agent_identity::AgentIdentityKey& key) {
  const vaded_agent_identity::RegisterTaskRequest body{timestamp, signature};
  auto response = vaded_http_client::await_result(pool.request("POST", url)
                                                      .header("Content-Type", "application/json")
                                                      .body(body.to_json())
                                                      .timeout(kRegistrationTimeLimit)
                                                      .send());
  if (!response) return std::unexpected(failure_with_cause("failed to register agent task", request_failure_link(response.error())));
  if (response->status < 200 || response->status > 299) {
    vaded_agent_identity::AgentIdentityRegistrationHttpError status{"agent task registration",
                                                                    static_cast<std::uint16_t>(response->status),
                                                                    registration_body_excerpt(response->body)};
    std::string message = status.text();
    return std::unexpected(RegistrationFailure{std::move(message), std::move(status)});
  }
  auto reply = read_register_task_response(response->body);
  if (!reply) {
    return std::unexpected(failure_with_cause("failed to decode agent task registration response", RegistrationFailure{reply.error()}));
  }
  auto task_id = vaded_agent_identity::task_id_from_register_task_response(key, std::move(*reply));
  if (!task_id) return std::unexpected(RegistrationFailure{task_id.error().message});
  return std::move(*task_id);
}

std::expected<AgentIdentityAuth, IoError> agent_identity_auth_from_record(storage::AgentIdentityAuthRecord record,
                                                                          const std::string& authapi_base_url,
                                                                          const vaded_http_client::HttpClientFactory& factory) {
  const auto public_key = vaded_agent_identity::public_key_ssh_from_private_key_pkcs8_base64(record.agent_private_key);
  if (!public_key) return std::unexpected(other_io_error(public_key.error().message));
  if (!record.task_id || foundation::text::isBlank(*record.task_id)) {
    auto task_id = register_task_for_record_with_retries(record, authapi_base_url, factory);
    if (!task_id) return std::unexpected(other_io_error(task_id.error().message));
    record.task_id = std::move(*task_id);
  }
  return AgentIdentityAuth{std::make_shared<const storage::AgentIdentityAuthRecord>(std::move(record))};
}

std::expected<vaded_agent_identity::JsonWebKeySet, IoError> fetch_agent_identity_jwks(
    const vaded_http_client::RouteAwareClientPool& pool, const std::string& base_url) {
  auto response = vaded_http_client::await_result(
      pool.request("GET", vaded_agent_identity::agent_identity_jwks_url(base_url)).timeout(kKeySetTimeLimit).send());
  if (!response) return std::unexpected(other_io_error("failed to request agent identity JWKS"));
  if (response->status >= 400) return std::unexpected(other_io_error("agent identity JWKS endpoint returned an error"));
  auto key_set = vaded_agent_identity::read_json_web_key_set(response->body);
  if (!key_set) return std::unexpected(other_io_error("failed to decode agent identity JWKS"));
  return std::move(*key_set);
}

std::expected<AgentIdentityAuth, IoError> agent_identity_auth_from_jwt(std::string_view jwt, const std::string& vodidud_base_url,
                                                                       const std::string& authapi_base_url,
                                                                       const vaded_http_client::HttpClientFactory& factory) {
  auto unverified = agent_identity_record_from_jwt(jwt);
  if (!unverified) return std::unexpected(std::move(unverified).error());
  std::string key_set_base = vodidud_base_url;
  if (auto key_set_override = agent_identity_endpoint_override("VADED_AGENT_IDENTITY_JWKS_BASE_URL")) {
    std::string trimmed_base(foundation::text::trimmedWhiteSpace(vodidud_base_url));
    while (trimmed_base.ends_with('/')) trimmed_base.pop_back();
    if (*key_set_override != trimmed_base && !vaded_agent_identity::from_vodidud_base_url(vodidud_base_url)) {
      return std::unexpected(other_io_error(std::string(kAgentIdentityEnvironmentFailure)));
    }
    key_set_base = std::move(*key_set_override);
  }
  const auto pool = default_client::create_client_for_route(factory);
  auto key_set = fetch_agent_identity_jwks(pool, key_set_base);
  if (!key_set) return std::unexpected(std::move(key_set).error());
  auto claims = vaded_agent_identity::decode_agent_identity_jwt(jwt, &*key_set);
  if (!claims) return std::unexpected(other_io_error(claims.error().message));
  return agent_identity_auth_from_record(agent_identity_record_from_claims(std::move(*claims)), authapi_base_url, factory);
}

}  // namespace vaded_login::auth
