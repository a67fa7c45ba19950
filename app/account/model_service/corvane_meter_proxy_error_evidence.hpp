#pragma once
// What a model-service response's status and error body say: the provider's code, a bounded message,
// the provider's raw message and type, a known business code and the meaning. Built from any bytes;
// a body that is not one small, well-formed error object degrades to evidence of the status alone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/model_service/corvane_meter_proxy_error_meaning.hpp"
#include "app/shared_values/account/corvane_credential_invalidation.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

struct CorvaneMeterProxyErrorEvidence {
  std::int64_t statusCode = 0;
  std::optional<std::string> responseCode;  // stored whole; shown only when it is a bounded identifier
  std::optional<std::string> message;       // at most 512 user-perceived characters
  std::optional<std::string> rawMessage;    // at most 512 user-perceived characters
  std::optional<std::string> type;          // at most 512 user-perceived characters
  CorvaneMeterProxyErrorMeaning meaning = CorvaneMeterProxyErrorMeaning::Plain::unknown;
  std::optional<std::int64_t> businessCode;  // only codes the account client knows

  // The body is strictly scanned (depth 64, 100,000 values, nothing but white space after the value)
  // before it is parsed, so its size and shape bound the work done on it.
  static CorvaneMeterProxyErrorEvidence init(std::int64_t statusCode, std::string_view responseBody);

  friend bool operator==(const CorvaneMeterProxyErrorEvidence&, const CorvaneMeterProxyErrorEvidence&) = default;
};

// Adds what the model may be shown of a rejection: "statusCode", "corvaneMeaning", "corvaneBusinessCode"
// when there is one, and "providerCode": "NO_QUOTA_REMAINING" for exhausted quota, otherwise the response
// code when it is a bounded identifier. Messages and types are never shown.
void addModelFacingEvidence(VadedJSONObject& object, const CorvaneMeterProxyErrorEvidence& evidence);

// The invalidation a refusal states: only a credential-invalid business error whose response code reads
// whole as a decimal integer (optional sign, 64 bits) naming a known reason, with its message (else the
// raw message) as the invalidation's message. Nothing for any other evidence.
std::optional<CorvaneCredentialInvalidation> credentialInvalidationReason(const CorvaneMeterProxyErrorEvidence& evidence);

// 1 to 128 bytes of ASCII letters, digits, "-", ".", "/", ":" and "_": a code safe to show the model.
bool isBoundedIdentifierText(std::string_view text);

}  // namespace wayfern
