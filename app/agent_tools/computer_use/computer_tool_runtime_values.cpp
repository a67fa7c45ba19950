#include "app/agent_tools/computer_use/computer_tool_runtime_values.hpp"

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

ComputerProgramToolCall computerProgramToolCall(AgentRuntimeDynamicToolCall call) {
  auto& identity = call.identity;
  return {identity.runtimeGeneration,        std::move(identity.threadID), std::move(identity.turnID),
          std::move(call.toolNamespace),     std::move(call.tool),         std::move(call.arguments),
          std::move(call.visionServiceSelection)};
}

AgentRuntimeDynamicToolOutputContentItem runtimeContentItem(const ComputerToolContentItem& item) {
  using Item = AgentRuntimeDynamicToolOutputContentItem;
  switch (item.kind()) {
    case ComputerToolContentItem::Case::inputText: return Item::inputText(item.value());
    case ComputerToolContentItem::Case::inputImage: return Item::inputImage(item.value());
  }
  foundation::contractViolation("a computer tool content item of no known case");
}

AgentRuntimeDynamicToolResponse runtimeResponse(const ComputerToolAnswer& answer) {
  AgentRuntimeDynamicToolResponse response{{}, answer.success, answer.activity};
  response.contentItems.reserve(answer.contentItems.size());
  for (const auto& item : answer.contentItems) response.contentItems.push_back(runtimeContentItem(item));
  return response;
}

AgentRuntimeDynamicToolDispatchFailure runtimeDispatchFailure(ComputerToolDispatchFailure failure) {
  switch (failure) {
    case ComputerToolDispatchFailure::unavailable: return AgentRuntimeDynamicToolDispatchFailure::unavailable;
    case ComputerToolDispatchFailure::internalFailure: return AgentRuntimeDynamicToolDispatchFailure::internalFailure;
  }
  foundation::contractViolation("a computer tool dispatch failure of no known case");
}

AgentRuntimeDynamicToolOutcome runtimeOutcome(const ComputerToolOutcome& outcome) {
  if (!outcome) return std::unexpected(runtimeDispatchFailure(outcome.error()));
  return runtimeResponse(*outcome);
}

}  // namespace wayfern
