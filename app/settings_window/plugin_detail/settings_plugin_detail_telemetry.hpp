#pragma once
// The analytics attributes every action of the plugin detail sheet sends: the plugin's own
// ("object_kind", "marketplace", "plugin_id", "feature_id") with "source" "detail". Pure.
#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"

namespace wayfern {

TelemetryTextParameters settingsPluginDetailTelemetryAttributes(const AgentPluginSummary& plugin);

}  // namespace wayfern
