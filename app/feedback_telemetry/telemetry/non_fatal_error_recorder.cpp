#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"

#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_exception_model.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_error_identifier.hpp"
#include "platform/call_stack.hpp"
#include "platform/system_information.hpp"

namespace wayfern {
namespace {

// ["key": "value", ...] in key order; [:] when empty.
std::string userInfoText(const std::map<std::string, std::string>& userInfo) {
  if (userInfo.empty()) return "[:]";
  std::string text = "[";
  for (const auto& [key, value] : userInfo) {
    if (text.size() > 1) text += ", ";
    text += "\"" + key + "\": \"" + value + "\"";
  }
  return text + "]";
}

}  // namespace

std::string nonFatalErrorDetail(const ReportableError& error) {
  return error.debugDescription + "\nDomain: " + error.domain + "\nCode: " + std::to_string(error.code) +
         "\nDescription: " + error.localizedDescription + "\nUser info: " + userInfoText(error.userInfo);
}

// Not inlined, so that the frame left out of the captured stack is always this one.
[[gnu::noinline]] void recordNonFatalError(const ReportableError& error, std::string_view operationName,
                                           std::map<std::string, std::string> attributes) {
  if (error.isExpectedOutcome) return;
  auto returnAddresses = platform::captureReturnAddresses(kMaximumReportReturnAddresses + 1);
  if (!returnAddresses.empty()) returnAddresses.erase(returnAddresses.begin());
  NonFatalErrorReport report{
      .detailText = [error] { return nonFatalErrorDetail(error); },
      .operationName = std::string(operationName),
      .category = [error] { return telemetryFailureCategoryOfError(error); },
      .identifier = [error]() -> std::optional<std::string> { return telemetryErrorIdentifier(error); },
      .errorCode = error.code,
      .attributes = std::move(attributes),
      .returnAddresses = std::move(returnAddresses),
      .capturedAt = std::chrono::system_clock::now(),
      .uptimeSeconds = platform::systemUptimeSeconds(),
  };
  CorvaneTalvoErrorReportingQueue::shared().submit(
      [report = std::move(report)](RedactedCrashReporter& reporter) { recordNonFatalReport(reporter, report); });
}

void recordNonFatalReport(RedactedCrashReporter& reporter, const NonFatalErrorReport& report) {
  std::string detail = report.detailText();
  if (detail.size() > kMaximumReportDetailBytes) {
    detail = "Diagnostic omitted: input exceeds 1 MiB (" + std::to_string(detail.size()) + " bytes).";
  }
  std::string category = report.category();
  std::optional<std::string> identifier = report.identifier();
  recordNonFatalExceptionModel(reporter, {
                                             .operationName = report.operationName,
                                             .categoryText = std::move(category),
                                             .identifier = std::move(identifier),
                                             .errorCode = report.errorCode,
                                             .detailText = std::move(detail),
                                             .uptimeSeconds = report.uptimeSeconds,
                                             .attributes = report.attributes,
                                             .returnAddresses = report.returnAddresses,
                                             .capturedAt = report.capturedAt,
                                         });
}

}  // namespace wayfern
