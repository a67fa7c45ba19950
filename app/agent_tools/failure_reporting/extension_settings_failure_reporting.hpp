#pragma once
// How the agent extension and memory settings failures take part in operation failure reporting: a
// failure of the runtime bus they carry (the `runtime` cases, and a committed MCP configuration whose
// reload or status read failed in the bus) is reported in their place; every other case as it comes.
#include <optional>

#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"
#include "app/agent_tools/extensions/memory/agent_memory_settings_failure.hpp"
#include "app/agent_tools/failure_reporting/operation_failure_reporting.hpp"

namespace wayfern {

std::optional<AgentRuntimeBusFailure> wrappedRuntimeBusFailure(const AgentExtensionSettingsFailure& failure);
bool isExpectedOperationOutcome(const AgentExtensionSettingsFailure& failure);
ReportableError reportableError(const AgentExtensionSettingsFailure& failure);

std::optional<AgentRuntimeBusFailure> wrappedRuntimeBusFailure(const AgentMemorySettingsFailure& failure);
bool isExpectedOperationOutcome(const AgentMemorySettingsFailure& failure);
ReportableError reportableError(const AgentMemorySettingsFailure& failure);

}  // namespace wayfern
