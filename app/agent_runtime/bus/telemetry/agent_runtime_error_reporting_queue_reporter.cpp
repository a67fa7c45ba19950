#include "app/agent_runtime/bus/telemetry/agent_runtime_error_reporting_queue_reporter.hpp"

#include <chrono>
#include <utility>

#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_exception_model.hpp"
#include "platform/call_stack.hpp"
#include "platform/system_information.hpp"

namespace wayfern {

AgentRuntimeErrorReporter agentRuntimeErrorReportingQueueReporter() {
  return [](AgentRuntimeErrorReport report) {
    NonFatalErrorReport queued{
        .detailText = [detail = std::move(report.description)] { return detail; },
        .operationName = std::move(report.operation),
        .category = [code = std::move(report.code)] { return code; },
        .identifier = [] { return std::optional<std::string>(); },
        .errorCode = 0,
        .attributes = std::move(report.context),
        .returnAddresses = platform::captureReturnAddresses(kMaximumReportReturnAddresses),
        .capturedAt = std::chrono::system_clock::now(),
        .uptimeSeconds = platform::systemUptimeSeconds(),
    };
    CorvaneTalvoErrorReportingQueue::shared().submit(
        [queued = std::move(queued)](RedactedCrashReporter& reporter) { recordNonFatalReport(reporter, queued); });
  };
}

}  // namespace wayfern
