#include "app/feedback_telemetry/telemetry/reportable_error.hpp"

#include "foundation/concurrency/task_error.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

ReportableError reportableErrorFromTextForms(std::string_view plainText, std::string_view qualifiedText,
                                             std::int64_t code) {
  ReportableError error;
  error.description = std::string(plainText);
  error.debugDescription = std::string(qualifiedText);
  // The qualified form is the domain, a full stop and the plain form.
  const std::size_t domainLength = qualifiedText.size() >= plainText.size() + 1 && qualifiedText.ends_with(plainText)
                                       ? qualifiedText.size() - plainText.size() - 1
                                       : qualifiedText.size();
  error.domain = std::string(qualifiedText.substr(0, domainLength));
  error.code = code;
  error.localizedDescription =
      "The operation couldn't be completed. (" + error.domain + " error " + std::to_string(code) + ".)";
  return error;
}

ReportableError reportableError(const foundation::TaskError& error) {
  const bool cancelled = error.kind == foundation::TaskErrorKind::cancelled;
  const std::string plain =
      cancelled ? "cancelled" : foundation::FailureText("failed").text("message", error.message).plain();
  ReportableError reportable =
      reportableErrorFromTextForms(plain, foundation::qualifiedText("TaskError", plain), cancelled ? 0 : 1);
  reportable.isExpectedOutcome = cancelled;
  return reportable;
}

}  // namespace wayfern
