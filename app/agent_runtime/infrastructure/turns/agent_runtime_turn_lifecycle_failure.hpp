#pragma once
// Why a "turn/started" or "turn/completed" notification was refused for its thread. It reaches the
// thread's channels inside a routing failure; the bus and the thread carry on.
#include <string>
#include <string_view>
#include <variant>

#include "app/agent_ids/thread_id.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define AGENT_RUNTIME_TURN_LIFECYCLE_FAILURE_CASES                                          \
  ((threadMismatch, ThreadMismatch, ((ThreadID, expected))((ThreadID, actual))))            \
  ((invalidTurnID, AgentTurnIDValidationFailure))                                           \
  ((startedTurnNotInProgress, Status, ((std::string, status))))                             \
  ((completedTurnNotTerminal, Status, ((std::string, status))))                             \
  ((completedTurnMismatch, TurnMismatch, ((AgentTurnID, expected))((AgentTurnID, actual)))) \
  ((lifecycleRevisionExhausted, ThreadID))                                                  \
  ((runtimeGenerationUnavailable))                                                          \
  ((expectedParamsObject))                                                                  \
  ((missingTurn))

class AgentRuntimeTurnLifecycleFailure {
 public:
  struct ThreadMismatch {
    ThreadID expected;
    ThreadID actual;
    friend bool operator==(const ThreadMismatch&, const ThreadMismatch&) = default;
  };
  struct Status {
    std::string status;
    friend bool operator==(const Status&, const Status&) = default;
  };
  struct TurnMismatch {
    AgentTurnID expected;
    AgentTurnID actual;
    friend bool operator==(const TurnMismatch&, const TurnMismatch&) = default;
  };
  using Payload =
      std::variant<std::monostate, ThreadMismatch, AgentTurnIDValidationFailure, Status, TurnMismatch, ThreadID>;
  FOUNDATION_FAILURE_CASES(AgentRuntimeTurnLifecycleFailure, AGENT_RUNTIME_TURN_LIFECYCLE_FAILURE_CASES);

  // The case name.
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
  // "threadMismatch(expected: \"a\", actual: \"b\")", "startedTurnNotInProgress(status: \"completed\")",
  // "lifecycleRevisionExhausted(thread: \"a\")", "missingTurn".
  std::string plainText() const;
  // "Wayfern.AgentRuntimeTurnLifecycleFailure." followed by the plain form.
  std::string qualifiedText() const;
};

}  // namespace wayfern
