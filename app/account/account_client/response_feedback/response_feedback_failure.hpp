#pragma once
// The failures of a feedback submission as error reporting sees them: an answer the client does not
// accept becomes an error of the domain "ai.corvane.talvo.feedback.response" whose user info holds the
// status and the body (at most 1 MiB); every report carries the failure evidence built from it. Bodies
// are redacted on the error-reporting queue before they leave the application.
#include <map>
#include <string>
#include <string_view>

#include "app/account/account_client/api/corvane_url_session.hpp"
#include "app/feedback_telemetry/telemetry/reportable_error.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

inline constexpr std::string_view kFeedbackResponseErrorDomain = "ai.corvane.talvo.feedback.response";

// Code and "http_status" the status; "response_body_bytes" the bytes read; "response_body" the body as
// UTF-8, or an omission line when it exceeds 1 MiB.
ReportableError makeFeedbackResponseError(const CorvaneHTTPResponse& answer, std::string message);

// "Domain: ...\nCode: ..." followed by the answer's description, status, size and body, or by the
// error's debug description; a text above 1 MiB keeps its lines up to the size and omits the body.
std::string feedbackFailureEvidence(const ReportableError& error);

// "feedback_<stage>" with the parameters, "feedback_operation", "feedback_source" and "failure_stage";
// a cancellation is never reported.
void recordFeedbackFailure(const ReportableError& error, std::string_view stage, const foundation::Uuid& operation,
                           std::string_view source, std::map<std::string, std::string> parameters);

}  // namespace wayfern
