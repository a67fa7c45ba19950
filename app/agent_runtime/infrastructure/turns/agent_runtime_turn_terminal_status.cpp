#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_terminal_status.hpp"

namespace wayfern {

std::string_view rawValue(AgentRuntimeTurnTerminalStatus status) {
  return foundation::caseName(status);
}

std::optional<AgentRuntimeTurnTerminalStatus> agentRuntimeTurnTerminalStatusFromWire(std::string_view wire) {
  return foundation::caseFromName<AgentRuntimeTurnTerminalStatus>(wire);
}

}  // namespace wayfern
