#pragma once
// The analytics attributes of a plugin: "object_kind" "plugin", its "marketplace", "plugin_id" and
// "feature_id" ("plugin_" and its ID).
#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"

namespace wayfern {

TelemetryTextParameters pluginTelemetryAttributes(const AgentPluginSummary& plugin);

}  // namespace wayfern
