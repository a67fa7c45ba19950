#include "app/settings_window/plugin_management/plugin_telemetry_attributes.hpp"

namespace wayfern {

TelemetryTextParameters pluginTelemetryAttributes(const AgentPluginSummary& plugin) {
  return {{"object_kind", "plugin"},
          {"marketplace", plugin.marketplaceName},
          {"plugin_id", plugin.pluginID},
          {"feature_id", "plugin_" + plugin.pluginID}};
}

}  // namespace wayfern
