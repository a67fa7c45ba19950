#include "app/settings_window/plugin_detail/settings_plugin_detail_telemetry.hpp"

#include "app/settings_window/plugin_management/plugin_telemetry_attributes.hpp"

namespace wayfern {

TelemetryTextParameters settingsPluginDetailTelemetryAttributes(const AgentPluginSummary& plugin) {
  auto attributes = pluginTelemetryAttributes(plugin);
  attributes["source"] = "detail";
  return attributes;
}

}  // namespace wayfern
