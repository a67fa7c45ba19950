#include "app/account/account_client/api/corvane_api_error_reports.hpp"

#include <string>

#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_exception_model.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"
#include "foundation/text/failure_text.hpp"
#include "foundation/text/utf8.hpp"
#include "platform/call_stack.hpp"
#include "platform/system_information.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kCorvaneAPIDomain = "corvane_api";

ReportableError urlLoadingReportableError(const URLLoadingError& error) {
  const std::string plain =
      foundation::FailureText("transport").integer("code", error.code).text("description", error.description).plain();
  ReportableError reportable =
      reportableErrorFromTextForms(plain, foundation::qualifiedText("URLLoadingError", plain), error.code);
  reportable.isExpectedOutcome = error.code == URLLoadingError::cancelled;
  return reportable;
}

ReportableError decodingReportableError(const CorvaneResponseDecodingFailure& failure) {
  const std::string plain = foundation::FailureText(failure.kind).text("fieldPath", failure.fieldPath).plain();
  return reportableErrorFromTextForms(plain, foundation::qualifiedText("CorvaneResponseDecodingFailure", plain),
                                      static_cast<std::int64_t>(failure.kind));
}

std::map<std::string, std::string> requestAttributes(std::string_view path, std::string_view method) {
  return {{"path", std::string(path)}, {"method", std::string(method)}};
}

// Not inlined, so that the frame left out of the captured stack is always this one.
[[gnu::noinline]] void submitCorvaneAPIReport(std::string name, std::int64_t code, std::string reason,
                                              std::map<std::string, std::string> attributes) {
  auto returnAddresses = platform::captureReturnAddresses(kMaximumReportReturnAddresses + 1);
  if (!returnAddresses.empty()) returnAddresses.erase(returnAddresses.begin());
  NonFatalErrorReport report{
      .detailText = [reason = std::move(reason)] { return reason; },
      .operationName = std::string(kCorvaneAPIDomain),
      .category = [] { return std::string("unknown"); },
      .identifier = [name = std::move(name)]() -> std::optional<std::string> { return name; },
      .errorCode = code,
      .attributes = std::move(attributes),
      .returnAddresses = std::move(returnAddresses),
      .capturedAt = std::chrono::system_clock::now(),
      .uptimeSeconds = platform::systemUptimeSeconds(),
  };
  CorvaneTalvoErrorReportingQueue::shared().submit(
      [report = std::move(report)](RedactedCrashReporter& reporter) { recordNonFatalReport(reporter, report); });
}

}  // namespace

void recordCorvaneTransportFailure(const URLLoadingError& error, std::string_view path, std::string_view method) {
  recordNonFatalError(urlLoadingReportableError(error), "corvane_api_transport", requestAttributes(path, method));
}

void recordCorvaneDecodingFailure(const CorvaneResponseDecodingFailure& failure, std::string_view path,
                                  std::string_view method) {
  recordNonFatalError(decodingReportableError(failure), "corvane_api_decode", requestAttributes(path, method));
}

void submitCorvaneHTTPRejectedReport(std::int64_t statusCode, std::string_view body, std::string_view path,
                                     std::string_view method) {
  submitCorvaneAPIReport("http_rejected", statusCode, foundation::text::replacingInvalidUTF8(body),
                         requestAttributes(path, method));
}

void submitCorvaneBusinessRejectedReport(CorvaneResource resource, std::int64_t businessCode, std::string_view message) {
  submitCorvaneAPIReport("business_rejected", 1, std::string(message),
                         {{"resource", std::string(rawValue(resource))}, {"business_code", std::to_string(businessCode)}});
}

void recordCorvaneOperationFailure(const CorvaneClientFailure& failure, std::string_view operation) {
  const std::string plain(failure.code());
  const ReportableError error = reportableErrorFromTextForms(
      plain, foundation::qualifiedText("CorvaneClientFailure", plain), static_cast<std::int64_t>(failure.kind()));
  recordNonFatalError(error, std::string(kCorvaneAPIDomain), {{"operation", std::string(operation)}});
}

}  // namespace wayfern
