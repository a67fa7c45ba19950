#include "app/home_settings/update/update_failure_reporting.hpp"

#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

foundation::FailureText updateFailureText(const WayfernUpdateFailure& failure) {
  using Failure = WayfernUpdateFailure;
  return std::visit(
      []<typename Case>(const Case& payload) {
        if constexpr (std::is_same_v<Case, Failure::configuration>) {
          return std::move(foundation::FailureText("configuration").text("message", payload.message));
        } else if constexpr (std::is_same_v<Case, Failure::checkFailed>) {
          return std::move(foundation::FailureText("checkFailed").integer("code", payload.code).text("message", payload.message));
        } else if constexpr (std::is_same_v<Case, Failure::updateIsInformationOnly>) {
          return std::move(foundation::FailureText("updateIsInformationOnly").text("version", payload.version));
        } else if constexpr (std::is_same_v<Case, Failure::noAvailableUpdate>) {
          return foundation::FailureText("noAvailableUpdate");
        } else {
          return foundation::FailureText("installationSessionInProgress");
        }
      },
      failure.value);
}

}  // namespace

ReportableError reportableError(const WayfernUpdateFailure& failure) {
  const foundation::FailureText text = updateFailureText(failure);
  return reportableErrorFromTextForms(text.plain(), text.qualified("WayfernUpdateFailure"),
                                      static_cast<std::int64_t>(failure.value.index()));
}

void reportUpdateFailure(const WayfernUpdateFailure& failure, std::string_view operation) {
  recordNonFatalError(reportableError(failure), operation);
}

}  // namespace wayfern
