#include "app/settings_window/plugin_detail/settings_plugin_detail_style_sheet.hpp"

#include <fmt/format.h>

#include <string>

#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_skeleton_layout.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {

namespace {

// The system orange of the install and sign-in notices.
constexpr SrgbColor kPluginNoticeOrange = SrgbColor::bytes(255, 149, 0);

std::string pluginDetailCss(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  return fmt::format(
      R"(
.settings-plugin-detail {{ background-color: {canvas}; padding: 20px; }}
.settings-plugin-detail-title {{ {font20} color: {title}; }}
.settings-plugin-detail-notice {{ color: {orange}; }}
.settings-plugin-detail-secondary {{ color: {secondary}; }}
.settings-plugin-detail-description {{ {font13} color: {secondary}; }}
.settings-plugin-detail-permission {{ {font12} color: {secondary}; }}
.settings-plugin-detail-heading {{ font-weight: bold; }}
.settings-plugin-detail-list-title {{ font-size: 12px; font-weight: 500; }}
.settings-plugin-detail-caption {{ font-size: 11px; }}
.settings-plugin-detail-code {{ font-family: monospace; font-size: 11px; }}
button.settings-plugin-detail-link {{ padding: 0; min-height: 0; }}
.settings-plugin-sign-in-title {{ {font12medium} color: {primary}; }}
.settings-plugin-sign-in-status {{ {font12} color: {secondary}; }}
.settings-plugin-sign-in-failed {{ {font12} color: {red}; }}
.settings-plugin-skeleton-bar {{ background-color: {bar}; border-radius: 999px; }}
.settings-plugin-icon-tile {{ background-color: {controlFill}; border: 1px solid {cardBorder}; border-radius: 24%; }}
.settings-plugin-icon-fallback {{ color: {secondary}; }}
)",
      fmt::arg("canvas", themeCssColor(style.canvas)), fmt::arg("title", themeCssColor(style.titleText)),
      fmt::arg("primary", themeCssColor(style.primaryText)), fmt::arg("secondary", themeCssColor(style.secondaryText)),
      fmt::arg("orange", themeCssColor(kPluginNoticeOrange)), fmt::arg("red", themeCssColor(kSettingsSystemRed)),
      fmt::arg("bar", themeCssColor(SettingsPluginDetailSkeletonLayout::barColor(colorScheme))),
      fmt::arg("controlFill", themeCssColor(style.controlFill)),
      fmt::arg("cardBorder", themeCssColor(style.cardBorder)), fmt::arg("font20", settingsFont(20, 600)),
      fmt::arg("font13", settingsFont(13, 400)), fmt::arg("font12", settingsFont(12, 400)),
      fmt::arg("font12medium", settingsFont(12, 500)));
}

}  // namespace

void SettingsPluginDetailStyleSheet::apply() {
  SettingsStyleSheet::apply();
  installThemeStyleSheet("settings-plugin-detail-styles", &pluginDetailCss);
}

}  // namespace wayfern
