#include "app/agent_runtime/infrastructure/delivery/agent_runtime_routing_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(AgentRuntimeRoutingFailure, Payload);

AgentRuntimeRoutingFailure::AgentRuntimeRoutingFailure(Case kind, Payload payload)
    : kind_(kind), payload_(std::move(payload)) {}

AgentRuntimeRoutingFailure AgentRuntimeRoutingFailure::emptyThreadIdentifier(std::string method) {
  return AgentRuntimeRoutingFailure(Case::emptyThreadIdentifier, Method{std::move(method)});
}

AgentRuntimeRoutingFailure AgentRuntimeRoutingFailure::invalidServerRequestIdentity(
    VadedRequestID id, AgentRuntimeServerRequestIdentityFailure failure) {
  return AgentRuntimeRoutingFailure(Case::invalidServerRequestIdentity,
                                    InvalidIdentity{std::move(id), std::move(failure)});
}

AgentRuntimeRoutingFailure AgentRuntimeRoutingFailure::duplicateServerRequestID(VadedRequestID id) {
  return AgentRuntimeRoutingFailure(Case::duplicateServerRequestID, RequestID{std::move(id)});
}

AgentRuntimeRoutingFailure AgentRuntimeRoutingFailure::serverRequestRejectionFailed(VadedRequestID id,
                                                                                    VadedClientFailure failure) {
  return AgentRuntimeRoutingFailure(Case::serverRequestRejectionFailed,
                                    ReplyFailure{std::move(id), std::move(failure)});
}

AgentRuntimeRoutingFailure AgentRuntimeRoutingFailure::serverRequestAutoDeclineFailed(VadedRequestID id,
                                                                                      VadedClientFailure failure) {
  return AgentRuntimeRoutingFailure(Case::serverRequestAutoDeclineFailed,
                                    ReplyFailure{std::move(id), std::move(failure)});
}

AgentRuntimeRoutingFailure AgentRuntimeRoutingFailure::threadUnsubscribeFailed(
    AgentRuntimeThreadUnsubscribeFailure failure) {
  return AgentRuntimeRoutingFailure(Case::threadUnsubscribeFailed, std::move(failure));
}

AgentRuntimeRoutingFailure AgentRuntimeRoutingFailure::invalidTurnLifecycle(std::string method,
                                                                            AgentRuntimeTurnLifecycleFailure failure) {
  return AgentRuntimeRoutingFailure(Case::invalidTurnLifecycle, InvalidLifecycle{std::move(method), std::move(failure)});
}

AgentRuntimeRoutingFailure AgentRuntimeRoutingFailure::serverRequestResolvedThreadMismatch(VadedRequestID id,
                                                                                           ThreadID expected,
                                                                                           ThreadID actual) {
  return AgentRuntimeRoutingFailure(Case::serverRequestResolvedThreadMismatch,
                                    ThreadMismatch{std::move(id), std::move(expected), std::move(actual)});
}

AgentRuntimeRoutingFailure AgentRuntimeRoutingFailure::invalidServerRequestResolvedNotification() {
  return AgentRuntimeRoutingFailure(Case::invalidServerRequestResolvedNotification, std::monostate{});
}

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
