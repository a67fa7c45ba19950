#pragma once
// The web targets the browser tool worked on, as its "item/completed" result reports them: one
// "browser_target_observed" analytics event per target, and one "telemetry_resource_limit" event when
// the tool left targets out.
#include <string_view>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

// Logs the events of a notification's params; any other notification logs nothing. Never fails.
void logBrowserTargetTelemetry(std::string_view method, const VadedJSONValue& params);

}  // namespace wayfern
