#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_response.hpp"

namespace wayfern {

VadedJSONValue AgentRuntimeDynamicToolResponse::jsonValue() const {
  VadedJSONArray items;
  items.reserve(contentItems.size());
  for (const auto& item : contentItems) items.push_back(item.jsonValue());
  return VadedJSONObject{{"contentItems", std::move(items)}, {"success", success}};
}

}  // namespace wayfern
