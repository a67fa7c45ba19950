#pragma once
// A dynamic tool's answer. `success` false is a tool that ran and failed: still a result for the
// model, never an error reply. `activity` is what the tool tells the person reading the call (the
// desktop program's steps); it stays in the application, the runtime and the model never receive it.
#include <vector>

#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_output_content_item.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

struct AgentRuntimeDynamicToolResponse {
  std::vector<AgentRuntimeDynamicToolOutputContentItem> contentItems;
  bool success = false;
  VadedJSONValue activity{};  // null when the tool tells none

  // {"contentItems": [items in order], "success": success}: the result of the reply.
  VadedJSONValue jsonValue() const;

  friend bool operator==(const AgentRuntimeDynamicToolResponse&, const AgentRuntimeDynamicToolResponse&) = default;
};

}  // namespace wayfern
