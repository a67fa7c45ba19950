#include "app/agent_tools/computer_use/computer_target_operation_telemetry.hpp"

#include <charconv>
#include <chrono>

#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_field_schema.hpp"

namespace wayfern {

void ComputerTargetOperationTelemetry::report(const ComputerTargetOperation& operation) {
  const double milliseconds = std::chrono::duration<double, std::milli>(operation.duration).count();
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, milliseconds);
  TelemetryTextParameters parameters{{"thread_id", operation.threadID.rawValue()},
                                     {"turn_id", operation.turnID.rawValue()},
                                     {"tool_name", operation.method},
                                     {"tool_family", "computer"},
                                     {"outcome", operation.succeeded ? "succeeded" : "failed"},
                                     {"duration_ms", std::string(buffer, written.ptr)},
                                     {"target_app_pid", std::to_string(operation.targetProcessID)}};
  if (operation.bundleIdentifier) {
    parameters["app_bundle_id"] = *operation.bundleIdentifier;
    parameters["target_app_bundle_id"] = *operation.bundleIdentifier;
  }
  if (operation.name) {
    parameters["app_name"] = *operation.name;
    parameters["target_app_name"] = *operation.name;
  }
  TelemetryParameters event;
  for (auto& [key, value] : validateTelemetryParameters(parameters)) event.emplace(key, std::move(value));
  logTelemetryEvent("computer_target_operation", std::move(event));
}

}  // namespace wayfern
