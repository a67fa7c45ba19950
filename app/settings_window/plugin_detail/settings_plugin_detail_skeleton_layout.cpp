#include "app/settings_window/plugin_detail/settings_plugin_detail_skeleton_layout.hpp"

#include <cmath>

#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {

namespace {

SettingsSkeletonBar bar(double width, double height) { return {width, height, height / 2}; }

SettingsSkeletonBlock column(double spacing, std::vector<SettingsSkeletonBar> bars) {
  return {SettingsSkeletonBlock::Kind::column, spacing, std::move(bars), {}};
}

// The pair of a label bar over a value bar.
SettingsSkeletonBlock pair(double labelWidth, double valueWidth) {
  return column(3, {bar(labelWidth, 10), bar(valueWidth, 8)});
}

}  // namespace

std::vector<SettingsSkeletonBlock> SettingsPluginDetailSkeletonLayout::blocks(const AgentPluginSummary& summary) {
  SettingsSkeletonBlock grid{SettingsSkeletonBlock::Kind::grid, 6, {bar(74, 9), bar(150, 9)}, {}};
  // Presence is what counts: an empty name still draws its row.
  if (summary.developerName) grid.bars.insert(grid.bars.end(), {bar(62, 9), bar(126, 9)});
  if (summary.localVersion || summary.version) grid.bars.insert(grid.bars.end(), {bar(54, 9), bar(76, 9)});
  grid.bars.insert(grid.bars.end(), {bar(46, 9), bar(220, 9)});

  SettingsSkeletonBlock section = column(8, {bar(92, 13)});
  section.nested = {pair(52, 210), pair(74, 260), pair(44, 184), pair(48, 224)};

  return {column(6, {bar(360, 10), bar(286, 10)}), std::move(grid), std::move(section), pair(84, 248),
          column(6, {bar(388, 9), bar(304, 9)})};
}

double SettingsPluginDetailSkeletonLayout::opacity(double seconds, bool reduceMotion) {
  if (reduceMotion || seconds <= 0) return restingOpacity;
  const double phase = std::fmod(seconds, 2 * halfPeriodSeconds) / halfPeriodSeconds;  // 0..2
  const double progress = phase <= 1 ? phase : 2 - phase;
  // Ease in and out: slow at both ends of each swing.
  const double eased = progress * progress * (3 - 2 * progress);
  return restingOpacity + (pulsedOpacity - restingOpacity) * eased;
}

WayfernColor SettingsPluginDetailSkeletonLayout::barColor(ColorScheme colorScheme) {
  switch (colorScheme) {
    case ColorScheme::light:
      return SrgbColor::grey(0, 0.12);
    case ColorScheme::dark:
      return SrgbColor::grey(1, 0.18);
    case ColorScheme::other:
      break;
  }
  return SettingsVisualStyle(colorScheme).controlFill;
}

}  // namespace wayfern
