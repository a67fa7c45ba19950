#include "app/settings_window/office_tools/settings_office_tools_style_sheet.hpp"

#include <fmt/format.h>

#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {

namespace {

// The system orange of a failed preparation's title.
constexpr SrgbColor kOfficeToolsFailureOrange = SrgbColor::bytes(255, 149, 0);

}  // namespace

std::string SettingsOfficeToolsStyleSheet::css(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  return fmt::format(R"(
.settings-office-title {{ {font14semibold} color: {primary}; -gtk-icon-size: 14px; }}
.settings-office-description {{ {font12} color: {secondary}; }}
.settings-office-caption {{ font-size: 10px; }}
.settings-office-secondary {{ color: {secondary}; }}
.settings-office-failure-title {{ color: {orange}; }}
)",
                     fmt::arg("primary", themeCssColor(style.primaryText)),
                     fmt::arg("secondary", themeCssColor(style.secondaryText)),
                     fmt::arg("orange", themeCssColor(kOfficeToolsFailureOrange)),
                     fmt::arg("font12", settingsFont(12, 400)), fmt::arg("font14semibold", settingsFont(14, 600)));
}

void SettingsOfficeToolsStyleSheet::apply() {
  installThemeStyleSheet("settings-office-tools-styles", &SettingsOfficeToolsStyleSheet::css);
}

}  // namespace wayfern
