#include "app/settings_window/skills/settings_skills_style_sheet.hpp"

#include <fmt/format.h>

#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/settings_window/skills/settings_skills_disclosure_style.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {

std::string SettingsSkillsStyleSheet::css(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  return fmt::format(R"(
.settings-skills-title {{ {font14semibold} color: {primary}; }}
button.settings-skills-disclosure {{ padding: 0; margin: 0; border: none; box-shadow: none; outline: none; background: none;
                                     min-height: {headerHeight}px; }}
.settings-skills-chevron {{ color: {secondary}; -gtk-icon-size: {chevronSize}px; }}
.settings-skill-name {{ {font13medium} color: {primary}; }}
.settings-skill-description {{ {font12} color: {secondary}; }}
.settings-skill-scope {{ {font11} color: {tertiary}; }}
.settings-skills-empty {{ {font13} color: {secondary}; -gtk-icon-size: 13px; }}
.settings-skills-loading {{ {font13} color: {secondary}; }}
)",
                     fmt::arg("primary", themeCssColor(style.primaryText)), fmt::arg("secondary", themeCssColor(style.secondaryText)),
                     fmt::arg("tertiary", themeCssColor(style.tertiaryText)),
                     fmt::arg("headerHeight", SettingsSkillsDisclosureStyle::minimumHeaderHeight),
                     fmt::arg("chevronSize", SettingsSkillsDisclosureStyle::chevronSize),
                     fmt::arg("font11", settingsFont(11, 400)), fmt::arg("font12", settingsFont(12, 400)),
                     fmt::arg("font13", settingsFont(13, 400)), fmt::arg("font13medium", settingsFont(13, 500)),
                     fmt::arg("font14semibold", settingsFont(14, 600)));
}

void SettingsSkillsStyleSheet::apply() { installThemeStyleSheet("settings-skills-styles", &SettingsSkillsStyleSheet::css); }

}  // namespace wayfern
