#include "app/agent_ids/agent_dynamic_tool_call_id.hpp"

#include "foundation/json/json_record.hpp"

namespace wayfern {

std::optional<AgentDynamicToolCallID> AgentDynamicToolCallID::make(std::string_view text) {
  if (text.empty() || text.size() > maximumBytes) return std::nullopt;
  return AgentDynamicToolCallID{std::string(text)};
}

FOUNDATION_JSON_RECORD_OUT_OF_LINE(AgentDynamicToolCallID, rawValue)

}  // namespace wayfern
