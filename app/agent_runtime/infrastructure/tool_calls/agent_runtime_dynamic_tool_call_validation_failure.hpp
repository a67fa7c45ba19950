#pragma once
// Why the params of an "item/tool/call" server request were refused. Only the case name leaves the
// process (as the diagnostic code of the invalid-call reply); the payloads stay for diagnostics.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define AGENT_RUNTIME_DYNAMIC_TOOL_CALL_VALIDATION_FAILURE_CASES                                   \
  ((missingField, Field, ((std::string, name))))                                                   \
  ((invalidFieldType, Field, ((std::string, name))))                                               \
  ((invalidTurnIdentifier, AgentTurnIDValidationFailure))                                          \
  ((turnNotActive, TurnMismatch, ((std::optional<AgentTurnID>, expected))((AgentTurnID, actual)))) \
  /* Raised by the bus's routing before parsing; the parser never produces it. */                  \
  ((duplicateRequestID, VadedRequestID))                                                           \
  ((expectedParamsObject))                                                                         \
  ((invalidThreadIdentifier, ThreadIDValidationFailure))                                           \
  ((runtimeGenerationUnavailable))

class AgentRuntimeDynamicToolCallValidationFailure {
 public:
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
  FOUNDATION_FAILURE_CASES(AgentRuntimeDynamicToolCallValidationFailure,
                           AGENT_RUNTIME_DYNAMIC_TOOL_CALL_VALIDATION_FAILURE_CASES);

  // The case name: the only part of the failure sent to the app-server.
  std::string_view diagnosticCode() const;
  // "missingField(name: \"threadId\")", "turnNotActive(expected: nil, actual: \"t2\")".
  std::string plainText() const;
  // "Wayfern.AgentRuntimeDynamicToolCallValidationFailure." followed by the plain form.
  std::string qualifiedText() const;
};

}  // namespace wayfern
