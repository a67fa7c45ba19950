#include "app/shell/model/agent_runtime_failure_report.hpp"

#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_error_identifier.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure_reporting.hpp"

namespace wayfern {

void reportAgentRuntimeFailure(const VadedAppServerFailure& failure) {
  const ReportableError error = reportableError(failure);
  const std::string description = failure.qualifiedText();
  logTelemetryAgentFailure(CorvaneTalvoTelemetryAgentFailureStage::runtimeStart, description,
                           telemetryErrorIdentifier(error), CorvaneTalvoTelemetrySurface::home,
                           {{"failure_message", description}});
  recordNonFatalError(error, "agent_runtime");
}

}  // namespace wayfern
