#pragma once
// The settings window's palette for a colour scheme. Views build it whenever they draw and keep none,
// so a change of appearance redraws every settings view with the other palette.
#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

// The system red of failure notices and destructive actions.
inline constexpr SrgbColor kSettingsSystemRed = SrgbColor::bytes(255, 59, 48);

struct SettingsVisualStyle {
  explicit SettingsVisualStyle(ColorScheme colorScheme);

  WayfernColor canvas;
  WayfernColor sidebarSurface;
  WayfernColor selectedNavigationSurface;
  WayfernColor cardSurface;
  WayfernColor cardBorder;
  WayfernColor controlFill;
  WayfernColor primaryText;
  WayfernColor titleText;
  WayfernColor secondaryText;
  WayfernColor tertiaryText;

  friend bool operator==(const SettingsVisualStyle&, const SettingsVisualStyle&) = default;
};

}  // namespace wayfern
