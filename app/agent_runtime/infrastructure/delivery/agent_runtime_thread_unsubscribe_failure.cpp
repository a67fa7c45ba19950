#include "app/agent_runtime/infrastructure/delivery/agent_runtime_thread_unsubscribe_failure.hpp"

namespace wayfern {

bool AgentRuntimeThreadUnsubscribeFailure::requestMayHaveExecuted() const {
  if (!requestFailure_) return false;
  switch (requestFailure_->kind()) {
    case AgentRuntimeBusFailure::Case::deadlineExceeded:
    case AgentRuntimeBusFailure::Case::localWaitCancelled:
    case AgentRuntimeBusFailure::Case::unexpectedRequestFailure:
    case AgentRuntimeBusFailure::Case::transport: return requestFailure_->requestMayHaveExecuted();
    default: return false;
  }
}

}  // namespace wayfern
