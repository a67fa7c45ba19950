#pragma once
// Why a "turn/started" or "turn/completed" notification was refused for its thread. It reaches the
// thread's channels inside a routing failure; the bus and the thread carry on.
#include <string>
#include <string_view>
#include <variant>

#include "app/shared_values/thread_id.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class AgentRuntimeTurnLifecycleFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    threadMismatch,
    invalidTurnID,
    startedTurnNotInProgress,
    completedTurnNotTerminal,
    completedTurnMismatch,
    lifecycleRevisionExhausted,
    runtimeGenerationUnavailable,
    expectedParamsObject,
    missingTurn
  );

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

  static AgentRuntimeTurnLifecycleFailure threadMismatch(ThreadID expected, ThreadID actual);
  static AgentRuntimeTurnLifecycleFailure invalidTurnID(AgentTurnIDValidationFailure failure);
  static AgentRuntimeTurnLifecycleFailure startedTurnNotInProgress(std::string status);
  static AgentRuntimeTurnLifecycleFailure completedTurnNotTerminal(std::string status);
  static AgentRuntimeTurnLifecycleFailure completedTurnMismatch(AgentTurnID expected, AgentTurnID actual);
  static AgentRuntimeTurnLifecycleFailure lifecycleRevisionExhausted(ThreadID thread);
  static AgentRuntimeTurnLifecycleFailure runtimeGenerationUnavailable();
  static AgentRuntimeTurnLifecycleFailure expectedParamsObject();
  static AgentRuntimeTurnLifecycleFailure missingTurn();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name.
  std::string_view code() const;
  // "threadMismatch(expected: \"a\", actual: \"b\")", "startedTurnNotInProgress(status: \"completed\")",
  // "lifecycleRevisionExhausted(thread: \"a\")", "missingTurn".
  std::string plainText() const;
  // "Wayfern.AgentRuntimeTurnLifecycleFailure." followed by the plain form.
  std::string qualifiedText() const;

  friend bool operator==(const AgentRuntimeTurnLifecycleFailure&, const AgentRuntimeTurnLifecycleFailure&) = default;

 private:
  AgentRuntimeTurnLifecycleFailure(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
