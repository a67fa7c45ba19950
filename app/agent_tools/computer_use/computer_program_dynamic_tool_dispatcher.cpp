#include "app/agent_tools/computer_use/computer_program_dynamic_tool_dispatcher.hpp"

#include "app/agent_tools/computer_use/computer_tool_runtime_values.hpp"

namespace wayfern {

ComputerProgramDynamicToolDispatcher::ComputerProgramDynamicToolDispatcher(std::shared_ptr<ComputerProgramTool> tool)
    : tool_(std::move(tool)) {}

boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> ComputerProgramDynamicToolDispatcher::handle(
    AgentRuntimeDynamicToolCall call) {
  auto handling = tool_->handle(computerProgramToolCall(std::move(call)));
  co_return runtimeOutcome(co_await std::move(handling));
}

boost::asio::awaitable<void> ComputerProgramDynamicToolDispatcher::releaseTurn(AgentRuntimeGeneration generation,
                                                                               ThreadID threadID, AgentTurnID turnID) {
  return tool_->releaseTurn(generation, std::move(threadID), std::move(turnID));
}

boost::asio::awaitable<void> ComputerProgramDynamicToolDispatcher::releaseThread(AgentRuntimeGeneration generation,
                                                                                 ThreadID threadID) {
  return tool_->releaseThread(generation, std::move(threadID));
}

boost::asio::awaitable<void> ComputerProgramDynamicToolDispatcher::releaseAll() { return tool_->releaseAll(); }

}  // namespace wayfern
