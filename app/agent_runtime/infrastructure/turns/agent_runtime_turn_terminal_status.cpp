#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_terminal_status.hpp"

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

constexpr foundation::StringEnumTable<AgentRuntimeTurnTerminalStatus, 3> kWireStrings{{
    {AgentRuntimeTurnTerminalStatus::completed, "completed"},
    {AgentRuntimeTurnTerminalStatus::interrupted, "interrupted"},
    {AgentRuntimeTurnTerminalStatus::failed, "failed"},
}};

}  // namespace

std::string_view rawValue(AgentRuntimeTurnTerminalStatus status) {
  return foundation::enumToString(kWireStrings, status);
}

std::optional<AgentRuntimeTurnTerminalStatus> agentRuntimeTurnTerminalStatusFromWire(std::string_view wire) {
  return foundation::enumFromString(kWireStrings, wire);
}

}  // namespace wayfern
