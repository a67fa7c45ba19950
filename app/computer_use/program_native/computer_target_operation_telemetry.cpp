#include "app/computer_use/program_native/computer_target_operation_telemetry.hpp"

#include <charconv>

#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"

namespace wayfern {

void logComputerTargetOperation(const ComputerToolCallScope& scope, const std::string& method, bool succeeded,
                                foundation::ContinuousClock::duration duration, std::int32_t targetProcessID,
                                const std::optional<std::string>& bundleIdentifier, const std::optional<std::string>& name) {
  const auto& turn = scope.runtimeTurn();
  if (!turn) return;
  const double milliseconds = std::chrono::duration<double, std::milli>(duration).count();
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, milliseconds);
  TelemetryTextParameters parameters{{"thread_id", turn->threadID.rawValue()},
                                     {"turn_id", turn->turnID.rawValue()},
                                     {"tool_name", method},
                                     {"tool_family", "computer"},
                                     {"outcome", succeeded ? "succeeded" : "failed"},
                                     {"duration_ms", std::string(buffer, written.ptr)},
                                     {"target_app_pid", std::to_string(targetProcessID)}};
  if (bundleIdentifier) {
    parameters["app_bundle_id"] = *bundleIdentifier;
    parameters["target_app_bundle_id"] = *bundleIdentifier;
  }
  if (name) {
    parameters["app_name"] = *name;
    parameters["target_app_name"] = *name;
  }
  TelemetryParameters event;
  for (auto& [key, value] : validateTelemetryParameters(parameters)) event.emplace(key, std::move(value));
  logTelemetryEvent("computer_target_operation", std::move(event));
}

}  // namespace wayfern
