#pragma once
// The text a memory settings failure carries as analytics' "failure_code": the qualified case name, then
// the case's value in parentheses, a nested failure rendered by its qualified case name and an
// operation name quoted, e.g. "Wayfern.AgentMemorySettingsFailure.responseInvalid(\"Reset\")". Runtime
// messages are left out: they are evidence, not codes. Pure.
#include <string>

#include "app/agent_tools/extensions/memory/agent_memory_settings_failure.hpp"

namespace wayfern {

std::string settingsMemoryFailureText(const AgentMemorySettingsFailure& failure);

}  // namespace wayfern
