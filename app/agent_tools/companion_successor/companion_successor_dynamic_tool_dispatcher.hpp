#pragma once
// CompanionSuccessorDynamicToolDispatcher: answers the runtime's "corvane_talvo_companion_attach_successor"
// calls (no namespace). It checks the window number and the call id, and hands the request, scoped to
// the calling turn, to the successor executor; the answer is one JSON object. It keeps no state.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"
#include "app/agent_tools/companion_successor/companion_successor_attachment_executing.hpp"

namespace wayfern {

// The window number of the arguments: exactly {"windowId": an integer from 1 to 4,294,967,295}.
std::optional<std::uint32_t> companionSuccessorWindowID(const VadedJSONValue& arguments);

class CompanionSuccessorDynamicToolDispatcher final : public AgentRuntimeDynamicToolDispatching {
 public:
  explicit CompanionSuccessorDynamicToolDispatcher(std::shared_ptr<CompanionSuccessorAttachmentExecuting> executor);

  // The function offered to the runtime: one element.
  static std::vector<VadedJSONValue> toolSpecification();

  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> handle(AgentRuntimeDynamicToolCall call) override;

 private:
  std::shared_ptr<CompanionSuccessorAttachmentExecuting> executor_;
};

}  // namespace wayfern
