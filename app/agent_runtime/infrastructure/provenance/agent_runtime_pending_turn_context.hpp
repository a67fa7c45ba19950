#pragma once
// What a "turn/start" leaves on its thread's route until the turn starts: the vision route chosen for
// that turn, which then becomes the route's active selection.
#include <optional>

#include "app/computer_use/tool_values/computer_vision_service_selection.hpp"

namespace wayfern {

struct AgentRuntimePendingTurnContext {
  std::optional<ComputerVisionServiceSelection> visionServiceSelection;
  friend bool operator==(const AgentRuntimePendingTurnContext&, const AgentRuntimePendingTurnContext&) = default;
};

}  // namespace wayfern
