#include "app/agent_tools/extensions/failures/settings_operation_failure_reporting.hpp"

#include <string>

#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"

namespace wayfern {

void reportSettingsOperationFailure(std::string_view domain, std::string_view operation, std::string_view failureType,
                                    std::string_view failureCode) {
  ReportableError error;
  error.description = std::string(failureType) + "." + std::string(failureCode);
  error.debugDescription = error.description;
  error.domain = std::string(failureType);
  error.localizedDescription = "The operation couldn't be completed. (" + error.description + ")";
  recordNonFatalError(error, domain, {{"operation", std::string(operation)}});
}

}  // namespace wayfern
