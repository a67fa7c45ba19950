#include "app/settings_window/account/view/settings_account_style_sheet.hpp"

#include <fmt/format.h>

#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {

std::string SettingsAccountStyleSheet::css(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  return fmt::format(R"(
.settings-account-title {{ {font14semibold} color: {primary}; }}
.settings-account-label {{ {font13} color: {primary}; }}
.settings-account-value {{ {font13} color: {secondary}; }}
.settings-account-detail {{ {font12} color: {secondary}; }}
.settings-account-failure {{ {font12} color: {red}; }}
.settings-account-notice {{ {font12} color: {orange}; }}
.settings-account-section-title {{ {font13semibold} color: {primary}; }}
.settings-account-unavailable {{ {font13} color: {secondary}; }}
.settings-account-user-id {{ font-family: monospace; font-size: 12px; }}
.settings-account-digits {{ font-feature-settings: "tnum"; }}
.settings-account-activity {{ color: {primary72}; min-width: 16px; min-height: 16px; }}
progressbar.settings-account-progress > trough {{ min-height: 6px; border-radius: 3px; background-color: {controlFill}; }}
progressbar.settings-account-progress > trough > progress {{ min-height: 6px; border-radius: 3px; background-color: {primary72}; }}
separator.settings-account-divider {{ background-color: {cardBorder}; min-height: 1px; }}
.settings-account-pricing-symbol {{ -gtk-icon-size: 10px; }}
)",
                     fmt::arg("primary", themeCssColor(style.primaryText)),
                     fmt::arg("primary72", themeCssColor(style.primaryText, 0.72)),
                     fmt::arg("secondary", themeCssColor(style.secondaryText)),
                     fmt::arg("controlFill", themeCssColor(style.controlFill)),
                     fmt::arg("cardBorder", themeCssColor(style.cardBorder)), fmt::arg("red", themeCssColor(kSettingsSystemRed)),
                     fmt::arg("orange", themeCssColor(kSettingsSystemOrange)), fmt::arg("font12", settingsFont(12, 400)),
                     fmt::arg("font13", settingsFont(13, 400)), fmt::arg("font13semibold", settingsFont(13, 600)),
                     fmt::arg("font14semibold", settingsFont(14, 600)));
}

void SettingsAccountStyleSheet::apply() { installThemeStyleSheet("settings-account-styles", &SettingsAccountStyleSheet::css); }

}  // namespace wayfern
