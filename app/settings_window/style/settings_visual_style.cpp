#include "app/settings_window/style/settings_visual_style.hpp"

#include "app/shared_ui/style/wayfern_palette.hpp"

namespace wayfern {

namespace {

constexpr SrgbColor settingsGrey(int level, double opacity = 1) { return SrgbColor::grey(level / 255.0, opacity); }
constexpr SrgbColor kSettingsWhite = settingsGrey(255);
constexpr SrgbColor kSettingsBlack = settingsGrey(0);
WayfernColor settingsSystem(SystemColorName name, double opacity = 1) { return SystemColor{name, opacity}; }

}  // namespace

SettingsVisualStyle::SettingsVisualStyle(ColorScheme colorScheme) {
  switch (colorScheme) {
    case ColorScheme::light:
      canvas = kSettingsWhite;
      sidebarSurface = settingsGrey(247);
      selectedNavigationSurface = settingsGrey(235);
      cardSurface = kSettingsWhite;
      cardBorder = kSettingsBlack.withOpacity(0.05);
      controlFill = settingsGrey(242);
      primaryText = kSettingsBlack;
      titleText = settingsGrey(13, 0.96);
      secondaryText = settingsGrey(128);
      tertiaryText = settingsGrey(179);
      return;
    case ColorScheme::dark:
      canvas = conversationSurface(ColorScheme::dark);
      sidebarSurface = settingsSystem(SystemColorName::underPageBackground);
      selectedNavigationSurface = kSettingsWhite.withOpacity(0.1);
      cardSurface = settingsGrey(13);
      cardBorder = kSettingsWhite.withOpacity(0.1);
      controlFill = settingsGrey(38);
      primaryText = kSettingsWhite;
      titleText = kSettingsWhite.withOpacity(0.96);
      secondaryText = kSettingsWhite.withOpacity(0.5);
      tertiaryText = kSettingsWhite.withOpacity(0.34);
      return;
    case ColorScheme::other:
      break;
  }
  canvas = settingsSystem(SystemColorName::windowBackground);
  sidebarSurface = settingsSystem(SystemColorName::underPageBackground);
  selectedNavigationSurface = settingsSystem(SystemColorName::selectedContentBackground);
  cardSurface = settingsSystem(SystemColorName::windowBackground);
  cardBorder = settingsSystem(SystemColorName::separator);
  controlFill = settingsSystem(SystemColorName::controlBackground);
  primaryText = settingsSystem(SystemColorName::label);
  titleText = settingsSystem(SystemColorName::label);
  secondaryText = settingsSystem(SystemColorName::secondaryLabel);
  tertiaryText = settingsSystem(SystemColorName::secondaryLabel, 0.68);
}

}  // namespace wayfern
