#include "app/settings_window/mcp_configuration/settings_mcp_configuration_reporting.hpp"

#include "app/agent_tools/extensions/mcp_editing/agent_mcp_configuration_snapshot.hpp"
#include "app/agent_tools/failure_reporting/extension_settings_failure_reporting.hpp"
#include "app/agent_tools/failure_reporting/operation_failure_reporting.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"

namespace wayfern {

void logMcpConfigurationOutcome(CorvaneTalvoTelemetryOperation operation, CorvaneTalvoTelemetryOperationOutcome outcome,
                                const std::map<std::string, std::string>& attributes,
                                std::optional<std::string_view> failureCode) {
  logTelemetryOperationOutcome(operation, outcome, CorvaneTalvoTelemetrySurface::settings, attributes, failureCode);
}

CorvaneTalvoTelemetryOperationOutcome mcpConfigurationFailureOutcome(std::string_view failureCode) {
  return failureCode.ends_with("OutcomeUnknown") ? CorvaneTalvoTelemetryOperationOutcome::outcomeUnknown
                                                 : CorvaneTalvoTelemetryOperationOutcome::failed;
}

void reportMcpConfigurationFailure(std::string_view operation, const AgentExtensionSettingsFailure& failure) {
  reportOperationFailure(failure, kMcpConfigurationFeature, operation);
}

void reportMcpConfigurationOverridden() {
  // The receipt's write status by its qualified case name; the code names the failure.
  const std::string status = "Wayfern.AgentMcpConfigurationMutationReceipt.WriteStatus.overridden";
  ReportableError error;
  error.description = status;
  error.debugDescription = status;
  error.domain = "Wayfern.AgentMcpConfigurationMutationReceipt.WriteStatus";
  error.code = static_cast<std::int64_t>(AgentMcpConfigurationMutationReceipt::WriteStatus::overridden);
  error.localizedDescription = "The operation couldn't be completed. (" + status + ")";
  recordNonFatalError(error, kMcpConfigurationFeature, {{"error_code", std::string(kMcpConfigurationOverriddenCode)}});
}

}  // namespace wayfern
