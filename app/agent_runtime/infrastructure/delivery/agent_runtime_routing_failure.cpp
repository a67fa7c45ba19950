#include "app/agent_runtime/infrastructure/delivery/agent_runtime_routing_failure.hpp"

#include <type_traits>

namespace wayfern {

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

std::string AgentRuntimeRoutingFailure::plainText() const {
  const std::string code(diagnosticCode());
  const auto described = [&](const auto& payload) -> std::string {
    using Carried = std::decay_t<decltype(payload)>;
    if constexpr (std::is_same_v<Carried, AgentRuntimeRoutingFailure::Method>) {
      return code + "(method: \"" + payload.method + "\")";
    } else if constexpr (std::is_same_v<Carried, AgentRuntimeRoutingFailure::RequestID>) {
      return code + "(id: " + payload.id.plainText() + ")";
    } else if constexpr (std::is_same_v<Carried, AgentRuntimeRoutingFailure::ReplyFailure>) {
      return code + "(id: " + payload.id.plainText() + ", failure: " + payload.failure.plainText() + ")";
    } else if constexpr (std::is_same_v<Carried, AgentRuntimeRoutingFailure::ThreadMismatch>) {
      return code + "(id: " + payload.id.plainText() + ", expected: \"" + payload.expected.rawValue() +
             "\", actual: \"" + payload.actual.rawValue() + "\")";
    } else if constexpr (std::is_same_v<Carried, AgentRuntimeRoutingFailure::InvalidIdentity>) {
      return code + "(id: " + payload.id.plainText() + ", failure: " + payload.failure.plainText() + ")";
    } else if constexpr (std::is_same_v<Carried, AgentRuntimeRoutingFailure::InvalidLifecycle>) {
      return code + "(method: \"" + payload.method + "\", failure: " + payload.failure.plainText() + ")";
    } else {
      return code;
    }
  };
  return std::visit(described, payload_);
}

}  // namespace wayfern
