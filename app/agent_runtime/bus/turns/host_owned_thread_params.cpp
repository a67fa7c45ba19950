#include "app/agent_runtime/bus/turns/host_owned_thread_params.hpp"

#include <utility>

namespace wayfern {

std::expected<VadedJSONValue, AgentRuntimeBusFailure> withHostOwnedThread(VadedJSONValue params,
                                                                          AgentRuntimeMethod method,
                                                                          const ThreadID& threadID) {
  auto* object = params.ifObject();
  if (!object) return std::unexpected(AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::expectedObject()));
  if (object->contains("threadId")) {
    return std::unexpected(
        AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::threadIdentifierMustBeHostOwned()));
  }
  object->emplace("threadId", threadID.rawValue());
  return params;
}

}  // namespace wayfern
