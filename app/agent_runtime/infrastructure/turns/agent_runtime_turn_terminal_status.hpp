#pragma once
// How a turn ended, as the app-server writes it in the turn's "status".
#include <optional>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(AgentRuntimeTurnTerminalStatus, completed, interrupted, failed);

// "completed", "interrupted", "failed".
std::string_view rawValue(AgentRuntimeTurnTerminalStatus status);

// The status whose wire string equals `wire` exactly (no case folding, no trimming); none for
// "inProgress" and every other text.
std::optional<AgentRuntimeTurnTerminalStatus> agentRuntimeTurnTerminalStatusFromWire(std::string_view wire);

}  // namespace wayfern
