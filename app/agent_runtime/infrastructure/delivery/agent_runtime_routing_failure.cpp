#include "app/agent_runtime/infrastructure/delivery/agent_runtime_routing_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(AgentRuntimeRoutingFailure, AGENT_RUNTIME_ROUTING_FAILURE_CASES);

std::string_view AgentRuntimeRoutingFailure::diagnosticCode() const {
  return foundation::caseName(kind_);
}

bool AgentRuntimeRoutingFailure::affectsThread() const {
  // No default: a new case must state its impact here.
  switch (kind_) {
    case Case::invalidTurnLifecycle:
      return true;
    case Case::threadUnsubscribeFailed: {
      const auto& failure = std::get<AgentRuntimeThreadUnsubscribeFailure>(payload_);
      return failure.kind() == AgentRuntimeThreadUnsubscribeFailure::Case::invalidResponse ||
             failure.requestMayHaveExecuted();
    }
    case Case::emptyThreadIdentifier:
    case Case::invalidServerRequestIdentity:
    case Case::duplicateServerRequestID:
    case Case::serverRequestRejectionFailed:
    case Case::serverRequestAutoDeclineFailed:
    case Case::serverRequestResolvedThreadMismatch:
    case Case::invalidServerRequestResolvedNotification:
      return false;
  }
  return false;
}

}  // namespace wayfern
