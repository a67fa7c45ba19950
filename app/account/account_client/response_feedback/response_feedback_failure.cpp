#include "app/account/account_client/response_feedback/response_feedback_failure.hpp"

#include "app/account/account_client/api/corvane_api_error_reports.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_error_identifier.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kFeedbackDiagnosticBytes = 1'048'576;

}  // namespace

ReportableError makeFeedbackResponseError(const CorvaneHTTPResponse& answer, std::string message) {
  const std::string bodyText =
      answer.bodyExceedsLimit ? "Response body omitted: exceeds 1 MiB (" + std::to_string(answer.body.size()) + " bytes)."
                              : foundation::text::replacingInvalidUTF8(answer.body);
  ReportableError error;
  error.domain = std::string(kFeedbackResponseErrorDomain);
  error.code = answer.statusCode;
  error.localizedDescription = message;
  error.description = message;
  error.debugDescription = "Error Domain=" + error.domain + " Code=" + std::to_string(error.code) + " \"" + message + "\"";
  error.userInfo = {{"http_status", std::to_string(answer.statusCode)},
                    {"response_body_bytes", std::to_string(answer.body.size())},
                    {"response_body", bodyText}};
  return error;
}

std::string feedbackFailureEvidence(const ReportableError& error) {
  std::string evidence = "Domain: " + error.domain + "\nCode: " + std::to_string(error.code);
  const auto body = error.userInfo.find("response_body");
  if (error.domain != kFeedbackResponseErrorDomain || body == error.userInfo.end()) {
    return evidence + "\nError: " + error.debugDescription;
  }
  const auto entry = [&](const char* key, std::string fallback) {
    const auto found = error.userInfo.find(key);
    return found == error.userInfo.end() ? fallback : found->second;
  };
  evidence += "\nDescription: " + error.localizedDescription;
  evidence += "\nHTTP status: " + entry("http_status", std::to_string(error.code));
  evidence += "\nResponse body bytes: " + entry("response_body_bytes", std::to_string(body->second.size()));
  const std::string complete = evidence + "\nResponse body:\n" + body->second;
  if (complete.size() > kFeedbackDiagnosticBytes) {
    return evidence + "\nResponse body omitted: complete diagnostic exceeds 1 MiB.";
  }
  return complete;
}

void recordFeedbackFailure(const ReportableError& error, std::string_view stage, const foundation::Uuid& operation,
                           std::string_view source, std::map<std::string, std::string> parameters) {
  if (error.isExpectedOutcome) return;
  parameters["feedback_operation"] = operation.text();
  parameters["feedback_source"] = std::string(source);
  parameters["failure_stage"] = std::string(stage);
  submitNonFatalReport(
      "feedback_" + std::string(stage), std::nullopt, error.code, [error] { return feedbackFailureEvidence(error); },
      [error] { return telemetryFailureCategoryOfError(error); }, std::move(parameters));
}

}  // namespace wayfern
