#include "app/agent_runtime/infrastructure/provenance/agent_runtime_user_message_item_id.hpp"

namespace wayfern {

std::optional<AgentRuntimeUserMessageItemID> AgentRuntimeUserMessageItemID::make(std::string_view value) {
  if (value.empty() || value.size() > kByteLimit) return std::nullopt;
  return AgentRuntimeUserMessageItemID(std::string(value));
}

}  // namespace wayfern
