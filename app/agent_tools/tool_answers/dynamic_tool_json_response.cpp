#include "app/agent_tools/tool_answers/dynamic_tool_json_response.hpp"

#include "foundation/json/json_text.hpp"

namespace wayfern {

std::optional<AgentRuntimeDynamicToolResponse> dynamicToolJSONResponse(const VadedJSONValue& value, bool success) {
  auto text = foundation::writeJson(value);
  if (!text) return std::nullopt;
  return AgentRuntimeDynamicToolResponse{
      .contentItems = {AgentRuntimeDynamicToolOutputContentItem::inputText(std::move(*text))}, .success = success};
}

AgentRuntimeDynamicToolOutcome dynamicToolJSONOutcome(const VadedJSONValue& value, bool success) {
  auto response = dynamicToolJSONResponse(value, success);
  if (!response) return std::unexpected(AgentRuntimeDynamicToolDispatchFailure::internalFailure);
  return std::move(*response);
}

}  // namespace wayfern
