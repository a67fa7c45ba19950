#include "app/settings_window/mcp_configuration/view/settings_mcp_view_style_sheet.hpp"

#include <fmt/format.h>

#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {
WayfernColor SettingsMcpViewStyleSheet::statusColour(SettingsMcpStatusColour colour) {
  switch (colour) {
    case SettingsMcpStatusColour::orange: return SrgbColor::bytes(255, 149, 0);
    case SettingsMcpStatusColour::red: return kSettingsSystemRed;
    case SettingsMcpStatusColour::green: return SrgbColor::bytes(52, 199, 89);
    case SettingsMcpStatusColour::secondary: break;
  }
  return SystemColor{SystemColorName::secondaryLabel};
}

const char* SettingsMcpViewStyleSheet::statusClass(SettingsMcpStatusColour colour) {
  switch (colour) {
    case SettingsMcpStatusColour::orange: return "orange";
    case SettingsMcpStatusColour::red: return "red";
    case SettingsMcpStatusColour::green: return "green";
    case SettingsMcpStatusColour::secondary: break;
  }
  return "secondary";
}

std::string SettingsMcpViewStyleSheet::css(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  return fmt::format(R"(
.settings-mcp-title {{ {font14semibold} color: {primary}; }}
.settings-mcp-name {{ {font13medium} color: {primary}; }}
.settings-mcp-detail {{ {font12} color: {secondary}; }}
.settings-mcp-empty {{ {font13} color: {secondary}; padding: 6px 0; }}
.settings-mcp-body {{ {font13} color: {primary}; }}
.settings-mcp-caption {{ font-size: 10pt; color: {secondary}; }}
.settings-mcp-caption-text {{ font-size: 10pt; color: {primary}; }}
.settings-mcp-dot {{ min-width: 8px; min-height: 8px; border-radius: 4px; }}
.settings-mcp-dot.green {{ background-color: {green}; }}
.settings-mcp-dot.orange {{ background-color: {orange}; }}
.settings-mcp-dot.red {{ background-color: {red}; }}
.settings-mcp-dot.secondary {{ background-color: {dotSecondary}; }}
button.settings-mcp-website {{ padding: 0; min-height: 0; }}
expander-widget.settings-mcp-row > box > title {{ padding: 4px 0; }}
expander-widget.settings-mcp-row > box > title > expander, expander-widget.settings-mcp-disclosure > box > title > expander {{ color: {secondary}; }}
)",
                     fmt::arg("primary", themeCssColor(style.primaryText)),
                     fmt::arg("secondary", themeCssColor(style.secondaryText)),
                     fmt::arg("green", themeCssColor(statusColour(SettingsMcpStatusColour::green))),
                     fmt::arg("orange", themeCssColor(statusColour(SettingsMcpStatusColour::orange))),
                     fmt::arg("red", themeCssColor(statusColour(SettingsMcpStatusColour::red))),
                     fmt::arg("dotSecondary", themeCssColor(statusColour(SettingsMcpStatusColour::secondary))),
                     fmt::arg("font12", settingsFont(12, 400)), fmt::arg("font13", settingsFont(13, 400)),
                     fmt::arg("font13medium", settingsFont(13, 500)), fmt::arg("font14semibold", settingsFont(14, 600)));
}

void SettingsMcpViewStyleSheet::apply() {
  SettingsStyleSheet::apply();
  installThemeStyleSheet("settings-mcp-view-styles", &SettingsMcpViewStyleSheet::css);
}

}  // namespace wayfern
