#pragma once
// The identity of one delivery channel: the key of the bus's channel table and the response channel a
// request names. A new channel always gets a new one.
#include <functional>

#include "foundation/text/uuid.hpp"

namespace wayfern {

struct AgentRuntimeDeliveryChannelID {
  foundation::Uuid rawValue;
  friend bool operator==(const AgentRuntimeDeliveryChannelID&, const AgentRuntimeDeliveryChannelID&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::AgentRuntimeDeliveryChannelID> {
  std::size_t operator()(const wayfern::AgentRuntimeDeliveryChannelID& id) const noexcept {
    return std::hash<foundation::Uuid>{}(id.rawValue);
  }
};
