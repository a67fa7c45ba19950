#include "app/settings_window/plugins/view/settings_plugin_view_style_sheet.hpp"

#include <fmt/format.h>

#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {
namespace {

constexpr SrgbColor kSystemOrange = SrgbColor::bytes(255, 149, 0);
constexpr SrgbColor kSystemBlue = SrgbColor::bytes(0, 122, 255);

}  // namespace

std::string SettingsPluginViewStyleSheet::css(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  return fmt::format(
      R"(
.settings-plugin-title {{ {font14semibold} color: {primary}; }}
.settings-plugin-name {{ {font13medium} color: {primary}; }}
.settings-plugin-badge {{ {font10medium} color: {blue}; }}
.settings-plugin-description {{ {font12} color: {secondary}; }}
.settings-plugin-meta {{ {font11} color: {tertiary}; }}
.settings-plugin-notice {{ {font11} color: {secondary}; }}
.settings-plugin-notice.blocked {{ color: {orange}; }}
.settings-plugin-installed {{ {font12} color: {secondary}; min-height: 30px; }}
.settings-plugin-empty {{ {font13} color: {secondary}; padding: 6px 0; }}
.settings-plugin-footer {{ {font12} color: {secondary}; }}
.settings-plugin-partial {{ {font12} color: {orange}; }}
.settings-plugin-error-path {{ {font12medium} color: {primary}; }}
.settings-plugin-error-message {{ {font11} color: {secondary}; }}
.settings-plugin-count {{ {font12} color: {secondary}; }}
.settings-plugin-editor {{ background-color: {canvas}; padding: 20px; }}
.settings-plugin-editor-title {{ {font20semibold} color: {titleText}; }}
.settings-plugin-editor-help {{ {font12} color: {secondary}; }}
.settings-plugin-editor-label {{ {font13} color: {primary}; }}
.settings-plugin-editor textview {{ border-radius: 6px; padding: 4px; }}
)",
      fmt::arg("primary", themeCssColor(style.primaryText)), fmt::arg("secondary", themeCssColor(style.secondaryText)),
      fmt::arg("tertiary", themeCssColor(style.tertiaryText)), fmt::arg("titleText", themeCssColor(style.titleText)),
      fmt::arg("canvas", themeCssColor(style.canvas)), fmt::arg("orange", themeCssColor(kSystemOrange)),
      fmt::arg("blue", themeCssColor(kSystemBlue)), fmt::arg("font10medium", settingsFont(10, 500)),
      fmt::arg("font11", settingsFont(11, 400)), fmt::arg("font12", settingsFont(12, 400)),
      fmt::arg("font12medium", settingsFont(12, 500)), fmt::arg("font13", settingsFont(13, 400)),
      fmt::arg("font13medium", settingsFont(13, 500)), fmt::arg("font14semibold", settingsFont(14, 600)),
      fmt::arg("font20semibold", settingsFont(20, 600)));
}

void SettingsPluginViewStyleSheet::apply() {
  SettingsStyleSheet::apply();
  installThemeStyleSheet("settings-plugin-view-styles", &SettingsPluginViewStyleSheet::css);
}

}  // namespace wayfern
