#pragma once
// The one way out for analytics events: `logTelemetryEvent` stamps the event with the schema version
// and the service environment, masks secrets in its parameters (through their JSON text), prepares
// it (numbers, shortened texts, split parts) and hands every part to the process's analytics client,
// in order, before it returns. It runs on the caller's thread, takes no lock and never fails: an event
// that cannot pass is dropped without a word. A shortened value's full text goes to the crash log on
// the error-reporting queue.
#include <cstdint>
#include <string_view>

#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"

namespace wayfern {

inline constexpr std::int64_t kTelemetrySchemaVersion = 4;
inline constexpr std::string_view kTelemetryServiceEnvironment = "production";

// Values are strings, integers, booleans or finite numbers; callers that build parameters from
// outside data check them with `validateTelemetryParameters` first.
void logTelemetryEvent(std::string_view name, TelemetryParameters parameters);

}  // namespace wayfern
