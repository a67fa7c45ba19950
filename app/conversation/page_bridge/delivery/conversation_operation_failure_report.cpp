#include "app/conversation/page_bridge/delivery/conversation_operation_failure_report.hpp"

#include <map>
#include <optional>
#include <string>

#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

using FailureCase = ConversationWebItemFailure::Case;
using BusCase = AgentRuntimeBusFailure::Case;

// Transport and server errors are reported by the bus itself.
bool isReportedBusFailure(const AgentRuntimeBusFailure& failure) {
  switch (failure.kind()) {
    case BusCase::commandQueueFull:
    case BusCase::deadlineExceeded:
    case BusCase::localWaitCancelled:
    case BusCase::serverRequestReplyCancelled:
    case BusCase::transport:
    case BusCase::serverError:
      return false;
    default:
      return true;
  }
}

std::optional<ReportableError> reportedError(const ConversationWebItemFailure& failure) {
  if (const auto* bus = std::get_if<AgentRuntimeBusFailure>(&failure.payload())) {
    if (!isReportedBusFailure(*bus)) return std::nullopt;
    const std::string text = bus->diagnosticCode();
    return reportableErrorFromTextForms(text, foundation::qualifiedText("AgentRuntimeBusFailure", text),
                                        static_cast<std::int64_t>(bus->kind()));
  }
  switch (failure.kind()) {
    case FailureCase::documentNotCurrent:
    case FailureCase::documentNotReady:
    case FailureCase::conversationMutationInFlight:
    case FailureCase::attachmentPickerCancelled:
    case FailureCase::attachmentPasteCancelled:
    case FailureCase::mcpElicitationURLOpenCancelled:
    case FailureCase::corvaneModelCatalog:
    case FailureCase::corvaneAccount:
    case FailureCase::settings:
      return std::nullopt;
    default:
      break;
  }
  const std::string text = failure.plainText();
  return reportableErrorFromTextForms(text, foundation::qualifiedText("ConversationWebItemFailure", text),
                                      static_cast<std::int64_t>(failure.kind()));
}

}  // namespace

void reportConversationOperationFailure(const ConversationWebItemFailure& failure, std::string_view operation) {
  if (const auto error = reportedError(failure)) {
    recordNonFatalError(*error, kConversationFeatureName, {{"operation", std::string(operation)}});
  }
}

}  // namespace wayfern
