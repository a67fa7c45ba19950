#pragma once
// What the successor tool's handler asks of the companion runtime: move the calling thread's companion
// to the window the agent named, whose predecessor has closed.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>

#include "app/agent_ids/agent_dynamic_tool_call_id.hpp"
#include "app/companion/successor_activation/companion_agent_successor_activation_error.hpp"
#include "app/computer_use/observation/liveness/target_window_liveness.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

struct CompanionAgentSuccessorActivationRequest {
  ThreadID threadID;         // the thread of the calling turn
  std::uint32_t windowID{};  // the successor window's number, as the agent named it
  AgentDynamicToolCallID dynamicToolCallID;
  friend bool operator==(const CompanionAgentSuccessorActivationRequest&,
                         const CompanionAgentSuccessorActivationRequest&) = default;
};

using CompanionAgentSuccessorActivationOutcome = std::expected<WindowIdentity, CompanionAgentSuccessorActivationError>;

class CompanionAgentSuccessorActivating {
 public:
  virtual ~CompanionAgentSuccessorActivating() = default;
  // Main thread. `liveness` proves the predecessor window closed.
  virtual boost::asio::awaitable<CompanionAgentSuccessorActivationOutcome> activateSuccessor(
      CompanionAgentSuccessorActivationRequest request, std::shared_ptr<ComputerTargetWindowLivenessExecuting> liveness) = 0;
};

}  // namespace wayfern
