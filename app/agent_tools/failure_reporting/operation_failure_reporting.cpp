#include "app/agent_tools/failure_reporting/operation_failure_reporting.hpp"

#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"

namespace wayfern {

const OperationFailureRecorder& nonFatalErrorRecorder() {
  static const OperationFailureRecorder recorder = [](const ReportableError& error, std::string_view feature,
                                                      std::map<std::string, std::string> attributes) {
    recordNonFatalError(error, feature, std::move(attributes));
  };
  return recorder;
}

std::optional<AgentRuntimeBusFailure> wrappedRuntimeBusFailure(const AgentRuntimeBusFailure&) { return std::nullopt; }

bool isExpectedOperationOutcome(const AgentRuntimeBusFailure& failure) {
  using Case = AgentRuntimeBusFailure::Case;
  switch (failure.kind()) {
    case Case::commandQueueFull:
    case Case::deadlineExceeded:
    case Case::localWaitCancelled:
    case Case::transport:
    case Case::serverError:
    case Case::serverRequestReplyCancelled:
      return true;
    default:
      return false;
  }
}

ReportableError reportableError(const AgentRuntimeBusFailure& failure) {
  return reportableErrorOfCase(failure, "AgentRuntimeBusFailure", failure.diagnosticCode());
}

}  // namespace wayfern
