#pragma once
// Whose channels a runtime notification goes to: the thread its params name in "threadId", or the
// runtime's when they name none.
#include <expected>
#include <optional>
#include <string>

#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_scope.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_routing_failure.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

// A text "threadId" gives that thread, unchecked beyond being non-empty (an empty one is the routing
// failure emptyThreadIdentifier); no params, params that are no object, no "threadId" or one that is
// no text give the runtime scope.
std::expected<AgentRuntimeDeliveryScope, AgentRuntimeRoutingFailure> notificationDeliveryScope(
    const std::string& method, const std::optional<VadedJSONValue>& params);

}  // namespace wayfern
