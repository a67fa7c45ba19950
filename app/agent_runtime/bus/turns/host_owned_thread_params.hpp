#pragma once
// The thread of a bus command is the bus's to name: callers' params must be an object without
// "threadId", and the bus writes the command's thread into them.
#include <expected>

#include "app/agent_runtime/bus/failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_runtime/model/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

// Fails with invalidPayload naming `method`: expectedObject for params that are no object,
// threadIdentifierMustBeHostOwned when they hold "threadId" (even null).
std::expected<VadedJSONValue, AgentRuntimeBusFailure> withHostOwnedThread(VadedJSONValue params,
                                                                          AgentRuntimeMethod method,
                                                                          const ThreadID& threadID);

}  // namespace wayfern
