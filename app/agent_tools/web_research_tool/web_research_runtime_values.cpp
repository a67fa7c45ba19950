#include "app/agent_tools/web_research_tool/web_research_runtime_values.hpp"

namespace wayfern {

AgentRuntimeDynamicToolOutputContentItem runtimeContentItem(const WebResearchContentItem& item) {
  switch (item.kind()) {
    case WebResearchContentItem::Case::text:
      return AgentRuntimeDynamicToolOutputContentItem::inputText(item.value());
    case WebResearchContentItem::Case::image:
      break;
  }
  return AgentRuntimeDynamicToolOutputContentItem::inputImage(item.value());
}

AgentRuntimeDynamicToolResponse runtimeResponse(const WebResearchAnswer& answer) {
  AgentRuntimeDynamicToolResponse response{.contentItems = {}, .success = answer.success};
  response.contentItems.reserve(answer.contentItems.size());
  for (const auto& item : answer.contentItems) response.contentItems.push_back(runtimeContentItem(item));
  return response;
}

}  // namespace wayfern
