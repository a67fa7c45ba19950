#pragma once
// Where a plugin's icon tile looks for its image, in order: the absolute local paths (the appearance's
// own variant first), then the first remote address that passes the outside-address check (https, a
// host, no credentials), then the puzzle-piece symbol; and the tile's geometry for a size. Pure.
#include <optional>
#include <string>
#include <vector>

#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

struct SettingsPluginIconPlan {
  std::vector<std::string> localPaths;  // absolute only: a relative path is never read
  std::optional<std::string> remoteURL;

  static SettingsPluginIconPlan make(const AgentPluginIcon& icon, ColorScheme colorScheme);
  friend bool operator==(const SettingsPluginIconPlan&, const SettingsPluginIconPlan&) = default;
};

struct SettingsPluginIconGeometry {
  double cornerRadius = 0;
  double inset = 0;          // of the content, on every side
  double fallbackInset = 0;  // of the symbol, further inside the content's inset

  static SettingsPluginIconGeometry forSize(double size) { return {size * 0.24, size * 0.09, size * 0.22}; }
};

// The symbol's opacity while a remote image loads.
inline constexpr double kSettingsPluginIconLoadingOpacity = 0.45;

}  // namespace wayfern
