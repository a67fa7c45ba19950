#include "app/home/account/account_failure_telemetry.hpp"

#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"

namespace wayfern {

void addAccountFailureAttributes(TelemetryParameters& parameters, const std::string& debugText) {
  parameters.insert_or_assign(
      "failure_category", foundation::Json(std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(debugText)))));
  parameters.insert_or_assign("failure_code", foundation::Json(debugText));
}

}  // namespace wayfern
