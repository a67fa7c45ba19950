#include "app/settings_window/general/settings_general_style_sheet.hpp"

#include <fmt/format.h>

#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {

std::string SettingsGeneralStyleSheet::css(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  return fmt::format(R"(
.settings-row-title {{ {font14semibold} color: {primary}; }}
.settings-caption {{ font-size: 12px; font-weight: 400; color: {secondary}; }}
.settings-caption.failure {{ color: {red}; }}
.settings-note {{ {font12} color: {secondary}; }}
.settings-shortcut-failure {{ {font12} color: {red}; }}
.settings-permissions-title {{ font-size: 14px; font-weight: 700; color: {primary}; }}
.settings-permission-title {{ font-size: 14px; font-weight: 400; color: {primary}; }}
.settings-permission-icon {{ color: {primary}; -gtk-icon-size: 12px; }}
button.settings-capsule {{ font-size: 12px; font-weight: 400; color: {primary}; padding: 6px 12px; border-radius: 999px;
                          border: none; box-shadow: none; background: {controlFill}; min-height: 0; min-width: 0; }}
button.settings-capsule:active {{ background: {controlFill72}; }}
.settings-allowed-badge {{ font-size: 12px; font-weight: 400; color: {tertiary}; padding: 6px 12px; border-radius: 999px;
                           background: {controlFill}; min-height: 16px; }}
.settings-allowed-badge image {{ -gtk-icon-size: 12px; }}
button.settings-link {{ font-size: 12px; padding: 0; border: none; box-shadow: none; background: none; min-height: 0;
                       color: {link}; }}
button.settings-link:hover label {{ text-decoration-line: underline; }}
.settings-version {{ {font13} color: {secondary}; }}
.settings-share-title {{ {font14semibold} color: {primary}; }}
.settings-language-picker > button {{ {font13} color: {primary}; }}
)",
                     fmt::arg("primary", themeCssColor(style.primaryText)),
                     fmt::arg("secondary", themeCssColor(style.secondaryText)),
                     fmt::arg("tertiary", themeCssColor(style.tertiaryText)),
                     fmt::arg("controlFill", themeCssColor(style.controlFill)),
                     fmt::arg("controlFill72", themeCssColor(style.controlFill, 0.72)),
                     fmt::arg("red", themeCssColor(kSettingsSystemRed)),
                     fmt::arg("link", colorScheme == ColorScheme::dark ? "rgb(64,156,255)" : "rgb(0,122,255)"),
                     fmt::arg("font12", settingsFont(12, 400)), fmt::arg("font13", settingsFont(13, 400)),
                     fmt::arg("font14semibold", settingsFont(14, 600)));
}

void SettingsGeneralStyleSheet::apply() { installThemeStyleSheet("settings-general-styles", &SettingsGeneralStyleSheet::css); }

}  // namespace wayfern
