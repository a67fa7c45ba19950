#pragma once
// The page's "deliveryBatch" message: the agent runtime's traffic of one receive from a web item's
// delivery channel (notifications, server requests awaiting the user, late responses and routing
// failures), one object per delivery in channel order. A missing optional value is written as null,
// never left out. A routing failure's members depend on the web item's current thread, so the item
// passes it in.
#include <optional>
#include <vector>

#include "app/agent_runtime/client/vaded_client_event.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

// The longest routing-failure description the page receives, in UTF-8 bytes.
inline constexpr std::size_t kRoutingFailureDescriptionByteLimit = 4'096;

// {"type": "deliveryBatch", "deliveries": [...]}. An empty list is a programming error and aborts.
VadedJSONValue encodeDeliveryBatch(const std::vector<AgentRuntimeDelivery>& deliveries,
                                   const std::optional<ThreadID>& itemThreadID);
VadedJSONValue encodeDelivery(const AgentRuntimeDelivery& delivery, const std::optional<ThreadID>& itemThreadID);
// {"type": "result", "result": ...} or {"type": "serverError", "code", "message", "data"}.
VadedJSONValue encodeLateResponseOutcome(const VadedLateResponseOutcome& outcome);

}  // namespace wayfern
