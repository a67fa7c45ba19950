#pragma once
// Reads the free-text errors of a failed "turn/completed" for two decisions: did the maker's model
// service refuse the turn for an account reason, and did the VodiDUD upstream reject a credential
// revision. Pure functions, no state; the texts come from outside and are bounded by the scans here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/business_errors/corvane_known_business_error.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class AgentRuntimeCorvaneBusinessErrorObservation {
 public:
  AgentRuntimeCorvaneBusinessErrorObservation() = delete;

  // The model service of a thread's active turn.
  FOUNDATION_NAMED_NESTED_ENUM(Service, corvane, vodidud, unknown);

  // The verdict on one error text that belongs to the turn's status.
  struct Verdict {
    std::optional<std::int64_t> businessCode;
    bool accountFailure = false;
    friend bool operator==(const Verdict&, const Verdict&) = default;
  };
  // Nothing: not applicable, the text names another HTTP status than the turn's.
  using TextClassification = std::optional<Verdict>;

  // "corvane", "vodidud" or "unknown"; any other text gives nothing.
  static std::optional<Service> serviceFromRawValue(std::string_view text);
  static std::string_view rawValue(Service service);

  // True when a failed turn of the maker's service was refused for an account reason.
  static bool observeTurnFailure(std::string_view method, const std::optional<VadedJSONValue>& params, Service service);
  // The VodiDUD credential revision the upstream rejected in a failed turn of the `vodidud` service.
  static std::optional<foundation::Uuid> rejectedVodiDUDCredentialRevision(std::string_view method,
                                                                          const std::optional<VadedJSONValue>& params,
                                                                          Service service);

  // The status (400 to 999) an "unexpected status" or "exceeded retry limit" text starts with.
  static std::optional<std::int64_t> httpStatus(std::string_view text);
  // The error body inside a text: transport and status prefixes removed, then a leading JSON object
  // kept without its trailing details, or the detail suffixes removed from any other text.
  static std::string errorBody(std::string_view text);
  // Exactly one JSON value (surrounded by JSON white space) that the protocol's strict scan accepts
  // within a depth of 64 and 100,000 values.
  static bool isCompleteJSONText(std::string_view text);
  // A JSON string trimmed of white space and line breaks, when something is left.
  static std::optional<std::string> trimmedNonEmptyString(const VadedJSONValue& value);
  // A JSON integer, or a string of an optional sign and ASCII digits that fits 64 signed bits.
  static std::optional<std::int64_t> integerValue(const VadedJSONValue& value);
  // `status` is the turn's known HTTP status, if any.
  static TextClassification classifyErrorText(std::string_view text, std::optional<std::int64_t> status);
  // The credential revision a 401 error body of the local relay names.
  static std::optional<foundation::Uuid> vodiDUDCredentialRevision(std::string_view text);
};

}  // namespace wayfern
