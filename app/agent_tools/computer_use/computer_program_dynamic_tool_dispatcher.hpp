#pragma once
// ComputerProgramDynamicToolDispatcher: the desktop program tool offered to the runtime bus. It reads
// the runtime's call into the program host's, hands it and every release to the tool, and writes the
// tool's answer and failure as the runtime's. It keeps no state of its own.
#include <memory>

#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"
#include "app/computer_use/program_host/computer_program_tool.hpp"

namespace wayfern {

class ComputerProgramDynamicToolDispatcher final : public AgentRuntimeDynamicToolDispatching {
 public:
  explicit ComputerProgramDynamicToolDispatcher(std::shared_ptr<ComputerProgramTool> tool);

  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> handle(AgentRuntimeDynamicToolCall call) override;
  boost::asio::awaitable<void> releaseTurn(AgentRuntimeGeneration generation, ThreadID threadID, AgentTurnID turnID) override;
  boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration generation, ThreadID threadID) override;
  boost::asio::awaitable<void> releaseAll() override;

 private:
  std::shared_ptr<ComputerProgramTool> tool_;
};

}  // namespace wayfern
