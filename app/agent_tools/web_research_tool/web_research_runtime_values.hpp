#pragma once
// The web research answer as the runtime takes a dynamic tool's answer: each item in order, a text as
// an input text, an image as an input image by its data URL, and the same success.
#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_response.hpp"
#include "app/agent_tools/web_research/records/web_research_answer.hpp"

namespace wayfern {

AgentRuntimeDynamicToolOutputContentItem runtimeContentItem(const WebResearchContentItem& item);
AgentRuntimeDynamicToolResponse runtimeResponse(const WebResearchAnswer& answer);

}  // namespace wayfern
