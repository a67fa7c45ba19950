#include "app/companion/successor/agent_dynamic_tool_call_id.hpp"

namespace wayfern {

std::optional<AgentDynamicToolCallID> AgentDynamicToolCallID::make(std::string_view text) {
  if (text.empty() || text.size() > maximumBytes) return std::nullopt;
  return AgentDynamicToolCallID{std::string(text)};
}

foundation::Json toJSON(const AgentDynamicToolCallID& id) {
  return foundation::JsonObjectWriter().set("rawValue", id.rawValue).done();
}

foundation::Decoded<AgentDynamicToolCallID> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<AgentDynamicToolCallID>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(text, reader.required<std::string>("rawValue"));
  return AgentDynamicToolCallID{std::move(text)};
}

}  // namespace wayfern
