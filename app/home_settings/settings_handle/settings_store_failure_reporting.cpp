#include "app/home_settings/settings_handle/settings_store_failure_reporting.hpp"

#include <string>
#include <variant>

#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

foundation::FailureText settingsFailureText(const SettingsStoreFailure& failure) {
  using Failure = SettingsStoreFailure;
  foundation::FailureText text(failure.code());
  std::visit(
      [&text]<typename Payload>(const Payload& payload) {
        if constexpr (std::is_same_v<Payload, Failure::FileOperation>) {
          text.text("path", payload.path).integer("code", payload.code);
        } else if constexpr (std::is_same_v<Payload, Failure::InsecurePermissions>) {
          text.text("path", payload.path).integer("mode", payload.mode);
        } else if constexpr (std::is_same_v<Payload, Failure::FileTooLarge>) {
          text.text("path", payload.path).integer("byteCount", payload.byteCount);
        } else if constexpr (std::is_same_v<Payload, Failure::UndecodableFile>) {
          text.text("path", payload.path);
        } else if constexpr (std::is_same_v<Payload, Failure::SchemaVersions>) {
          text.unsignedInteger("found", payload.found).unsignedInteger("supported", payload.supported);
        } else if constexpr (std::is_same_v<Payload, Failure::RevisionConflict>) {
          text.unsignedInteger("expected", payload.expected.rawValue)
              .unsignedInteger("actual", payload.actual.rawValue);
        } else if constexpr (std::is_same_v<Payload, SettingsValidationFailure>) {
          text.integer("validationCase", static_cast<std::int64_t>(payload.kind()));
        }
      },
      failure.payload());
  return text;
}

}  // namespace

ReportableError reportableError(const SettingsStoreFailure& failure) {
  const foundation::FailureText text = settingsFailureText(failure);
  return reportableErrorFromTextForms(text.plain(), text.qualified("SettingsStoreFailure"),
                                      static_cast<std::int64_t>(failure.kind()));
}

void reportSettingsPersistenceFailure(const SettingsStoreFailure& failure) {
  recordNonFatalError(reportableError(failure), kSettingsPersistenceReportSource,
                      {{"operation", std::string(kSettingsTransitionOperationName)}});
}

}  // namespace wayfern
