#include "app/agent_tools/failure_reporting/office_tools_failure_reporting.hpp"

#include "app/agent_tools/failure_reporting/extension_settings_failure_reporting.hpp"

namespace wayfern {

std::optional<AgentRuntimeBusFailure> wrappedRuntimeBusFailure(const OfficeToolsInstallationFailure& failure) {
  if (failure.kind() != OfficeToolsInstallationFailure::Case::plugin) return std::nullopt;
  return wrappedRuntimeBusFailure(std::get<AgentExtensionSettingsFailure>(failure.payload()));
}

bool isExpectedOperationOutcome(const OfficeToolsInstallationFailure&) { return false; }

ReportableError reportableError(const OfficeToolsInstallationFailure& failure) {
  // The code the agent is told ("downloadFailed", "preparationFailed", ...) tells the causes apart; the
  // detail text holds paths and command output, which telemetry never gets.
  const auto value = failure.jsonValue();
  const auto* code = value.findString("code");
  return reportableErrorOfCase(failure, "OfficeToolsInstallationFailure", code != nullptr ? *code : foundation::caseName(failure.kind()));
}

void reportOfficeToolsInstallationFailure(const OfficeToolsInstallationFailure& failure,
                                          const OperationFailureRecorder& record) {
  reportOperationFailure(failure, "office_tools_install", "startInstallation(using:trigger:)", record);
}

}  // namespace wayfern
