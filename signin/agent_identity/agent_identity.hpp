#pragma once
// Helpers for an agent identity credential: the VodiDUD environment of a base URL, the key set and task
// registration URLs, the agent's Ed25519 key (read afresh for every operation and wiped afterwards), the
// registration signature, the per-request AgentAssertion value, and the task id of a registration reply
// (opened when it comes sealed to the agent's key).
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <memory>

#include "signin/http/transport_error.hpp"

namespace vaded_agent_identity {

enum class VodiDudEnvironment { Production, Staging };

// A message and, where a lower-level failure caused it, that failure's text.
struct AgentIdentityError {
  std::string message;
  std::optional<std::string> cause = {};
  friend bool operator==(const AgentIdentityError&, const AgentIdentityError&) = default;
};

template <typename T>
using AgentIdentityResult = std::expected<T, AgentIdentityError>;

struct AgentIdentityKey {
  std::string_view agent_runtime_id;
  std::string_view private_key;  // standard base64 of a PKCS #8 DER document
};

struct RegisterTaskResponse {
  std::optional<std::string> task_id = {};
  std::optional<std::string> taskId = {};
  std::optional<std::string> encrypted_task_id = {};
  std::optional<std::string> encryptedTaskId = {};
  friend bool operator==(const RegisterTaskResponse&, const RegisterTaskResponse&) = default;
};

// The body of a task registration request: {"timestamp": ..., "signature": ...}, in this order.
struct RegisterTaskRequest {
  std::string timestamp;
  std::string signature;
  std::string to_json() const;
};

// A non-success status of the registration exchange: "<operation> failed with status <code> <reason>"
// and ": <body>" when the body is not empty.
struct AgentIdentityRegistrationHttpError {
  std::string operation;
  std::uint16_t status;
  std::string body;
  std::string text() const;
};

// A failed registration attempt and its chain of causes, outermost first. A link is the registration's
// own status failure, a transport failure, or a failure of neither kind (decoding, keys, the task id).
struct RegistrationFailure {
  std::string message;
  std::variant<std::monostate, AgentIdentityRegistrationHttpError, vaded_http_client::TransportError> link = {};
  std::shared_ptr<const RegistrationFailure> cause = {};
};

// Whether another attempt may succeed: a status of 429 or 5xx anywhere in the chain, or a transport
// failure without a status that timed out, could not connect or failed while sending.
bool is_retryable_registration_error(const RegistrationFailure& failure);

AgentIdentityResult<VodiDudEnvironment> from_vodidud_base_url(std::string_view base_url);
std::string agent_identity_jwks_url(std::string_view base_url);
std::string agent_task_registration_url(std::string_view base_url, std::string_view agent_runtime_id);

// "ssh-ed25519 " and the base64 of the SSH wire form of the key (80 characters).
std::string encode_ssh_ed25519_public_key(std::span<const std::uint8_t, 32> public_key);
AgentIdentityResult<std::string> public_key_ssh_from_private_key_pkcs8_base64(std::string_view private_key);
// Ed25519 over "<agent runtime id>:<timestamp>", standard base64 (88 characters).
AgentIdentityResult<std::string> sign_task_registration_payload(const AgentIdentityKey& key, std::string_view timestamp);
// "AgentAssertion " and the base64url of {"agent_runtime_id","signature","task_id","timestamp"}, signed at `now`.
AgentIdentityResult<std::string> authorization_header_for_agent_task(const AgentIdentityKey& key, std::string_view task_id,
                                                                     std::chrono::system_clock::time_point now);
AgentIdentityResult<std::string> task_id_from_register_task_response(const AgentIdentityKey& key,
                                                                     RegisterTaskResponse response);
AgentIdentityResult<std::string> decrypt_task_id_response(const AgentIdentityKey& key, std::string_view sealed);

// RFC 3339 in UTC with whole seconds and "Z": 2025-01-31T08:05:09Z.
std::string agent_identity_timestamp(std::chrono::system_clock::time_point instant);

}  // namespace vaded_agent_identity
