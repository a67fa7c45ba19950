#pragma once
// The identity of one delivery channel: the key of the bus's channel table and the response channel a
// request names. A new channel always gets a new one.
#include <functional>

#include "foundation/text/uuid.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct AgentRuntimeDeliveryChannelID : foundation::TypedID<AgentRuntimeDeliveryChannelID, foundation::Uuid> {};

}  // namespace wayfern
