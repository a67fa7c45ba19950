#pragma once
// One call of the desktop program tool, as the program host reads it: the conversation and turn it
// runs for, the tool it names and its arguments, untouched.
#include <optional>
#include <string>

#include "app/computer_use/tool_values/computer_vision_service_selection.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct ComputerProgramToolCall {
  AgentRuntimeGeneration runtimeGeneration;
  ThreadID threadID;
  AgentTurnID turnID;
  std::optional<std::string> toolNamespace;
  std::string tool;
  foundation::Json arguments;  // any JSON value, null included
  std::optional<ComputerVisionServiceSelection> visionServiceSelection;

  friend bool operator==(const ComputerProgramToolCall&, const ComputerProgramToolCall&) = default;
};

}  // namespace wayfern
