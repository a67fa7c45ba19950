#pragma once
// Why the params of an "item/tool/call" server request were refused. Only the case name leaves the
// process (as the diagnostic code of the invalid-call reply); the payloads stay for diagnostics.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/shared_values/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class AgentRuntimeDynamicToolCallValidationFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    missingField,
    invalidFieldType,
    invalidTurnIdentifier,
    turnNotActive,
    duplicateRequestID,
    expectedParamsObject,
    invalidThreadIdentifier,
    runtimeGenerationUnavailable
  );

  struct Field {
    std::string name;
    friend bool operator==(const Field&, const Field&) = default;
  };
  struct TurnMismatch {
    std::optional<AgentTurnID> expected;  // none when the thread has no route or no active turn
    AgentTurnID actual;
    friend bool operator==(const TurnMismatch&, const TurnMismatch&) = default;
  };
  using Payload = std::variant<std::monostate, Field, AgentTurnIDValidationFailure, TurnMismatch, VadedRequestID,
                               ThreadIDValidationFailure>;

  static AgentRuntimeDynamicToolCallValidationFailure missingField(std::string name);
  static AgentRuntimeDynamicToolCallValidationFailure invalidFieldType(std::string name);
  static AgentRuntimeDynamicToolCallValidationFailure invalidTurnIdentifier(AgentTurnIDValidationFailure failure);
  static AgentRuntimeDynamicToolCallValidationFailure turnNotActive(std::optional<AgentTurnID> expected,
                                                                    AgentTurnID actual);
  // Raised by the bus's routing before parsing; the parser never produces it.
  static AgentRuntimeDynamicToolCallValidationFailure duplicateRequestID(VadedRequestID requestID);
  static AgentRuntimeDynamicToolCallValidationFailure expectedParamsObject();
  static AgentRuntimeDynamicToolCallValidationFailure invalidThreadIdentifier(ThreadIDValidationFailure failure);
  static AgentRuntimeDynamicToolCallValidationFailure runtimeGenerationUnavailable();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name: the only part of the failure sent to the app-server.
  std::string_view diagnosticCode() const;
  // "missingField(name: \"threadId\")", "turnNotActive(expected: nil, actual: \"t2\")".
  std::string plainText() const;
  // "Wayfern.AgentRuntimeDynamicToolCallValidationFailure." followed by the plain form.
  std::string qualifiedText() const;

  friend bool operator==(const AgentRuntimeDynamicToolCallValidationFailure&,
                         const AgentRuntimeDynamicToolCallValidationFailure&) = default;

 private:
  AgentRuntimeDynamicToolCallValidationFailure(Case kind, Payload payload)
      : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
