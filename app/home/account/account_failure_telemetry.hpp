#pragma once
// The failure attributes an account event carries: "failure_category", the category the classifier finds
// in the failure's debug text, then "failure_code", the debug text itself.
#include <string>

#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"

namespace wayfern {

void addAccountFailureAttributes(TelemetryParameters& parameters, const std::string& debugText);

}  // namespace wayfern
