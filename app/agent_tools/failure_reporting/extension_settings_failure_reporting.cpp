#include "app/agent_tools/failure_reporting/extension_settings_failure_reporting.hpp"

namespace wayfern {

std::optional<AgentRuntimeBusFailure> wrappedRuntimeBusFailure(const AgentExtensionSettingsFailure& failure) {
  using Case = AgentExtensionSettingsFailure::Case;
  if (failure.kind() == Case::runtime) return std::get<AgentRuntimeBusFailure>(failure.payload());
  // Only reload and status read carry a bus failure; a status that is invalid or differs is reported as it is.
  if (failure.kind() == Case::mcpConfigurationPostWrite)
    return std::get<AgentExtensionSettingsFailure::PostWrite>(failure.payload()).failure.busFailure();
  return std::nullopt;
}

bool isExpectedOperationOutcome(const AgentExtensionSettingsFailure&) { return false; }

ReportableError reportableError(const AgentExtensionSettingsFailure& failure) {
  return reportableErrorOfCase(failure, "AgentExtensionSettingsFailure", failure.code());
}

std::optional<AgentRuntimeBusFailure> wrappedRuntimeBusFailure(const AgentMemorySettingsFailure& failure) {
  if (failure.kind() == AgentMemorySettingsFailure::Case::runtime) return std::get<AgentRuntimeBusFailure>(failure.payload());
  return std::nullopt;
}

bool isExpectedOperationOutcome(const AgentMemorySettingsFailure&) { return false; }

ReportableError reportableError(const AgentMemorySettingsFailure& failure) {
  return reportableErrorOfCase(failure, "AgentMemorySettingsFailure", failure.diagnosticCode());
}

}  // namespace wayfern
