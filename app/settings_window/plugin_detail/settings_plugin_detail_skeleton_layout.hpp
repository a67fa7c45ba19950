#pragma once
// The loading placeholder of the plugin detail sheet as numbers: the bars of its five blocks (the
// information grid has two to four rows, by what the plugin's summary names), the bar colour per
// appearance and the pulse's opacity over time. Pure.
#include <vector>

#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

struct SettingsSkeletonBar {
  double width = 0;
  double height = 0;
  double radius = 0;
  friend bool operator==(const SettingsSkeletonBar&, const SettingsSkeletonBar&) = default;
};

// A column of bars, or (grid) rows of two bars.
struct SettingsSkeletonBlock {
  enum class Kind { column, grid };
  Kind kind = Kind::column;
  double spacing = 0;  // between bars, or between a grid's rows
  std::vector<SettingsSkeletonBar> bars;
  // A column's later entries may be nested columns (the section's pairs).
  std::vector<SettingsSkeletonBlock> nested;
  friend bool operator==(const SettingsSkeletonBlock&, const SettingsSkeletonBlock&) = default;
};

struct SettingsPluginDetailSkeletonLayout {
  static constexpr double blockSpacing = 14;
  static constexpr double gridColumnSpacing = 16;
  static constexpr double restingOpacity = 0.82;
  static constexpr double pulsedOpacity = 0.48;
  static constexpr double halfPeriodSeconds = 0.85;

  static std::vector<SettingsSkeletonBlock> blocks(const AgentPluginSummary& summary);
  // The column's opacity `seconds` after the pulse started: eased in and out between the resting and
  // the pulsed value, there and back; the resting value with reduced motion.
  static double opacity(double seconds, bool reduceMotion);
  static WayfernColor barColor(ColorScheme colorScheme);
};

}  // namespace wayfern
