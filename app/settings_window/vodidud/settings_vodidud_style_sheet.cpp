#include "app/settings_window/vodidud/settings_vodidud_style_sheet.hpp"

#include <fmt/format.h>

#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {

std::string SettingsVodiDUDStyleSheet::css(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  return fmt::format(R"(
.settings-vodidud-page {{ {font13} color: {primary}; }}
.settings-vodidud-page .settings-vodidud-title {{ {font16semibold} color: {primary}; }}
.settings-vodidud-page .settings-vodidud-secondary {{ color: {secondary}; }}
.settings-vodidud-page progressbar > trough {{ min-height: 6px; border-radius: 3px; background-color: {controlFill}; }}
.settings-vodidud-page progressbar > trough > progress {{ min-height: 6px; min-width: 0; margin: 0; border: none; border-radius: 3px; background-color: {primary}; }}
)",
                     fmt::arg("font13", FigmaConversationInterfaceFont::make(13, 400).css()),
                     fmt::arg("font16semibold", FigmaConversationInterfaceFont::make(16, 600).css()),
                     fmt::arg("primary", themeCssColor(style.primaryText)),
                     fmt::arg("secondary", themeCssColor(style.secondaryText)),
                     fmt::arg("controlFill", themeCssColor(style.controlFill)));
}

void SettingsVodiDUDStyleSheet::apply() { installThemeStyleSheet("settings-vodidud-page-styles", &SettingsVodiDUDStyleSheet::css); }

}  // namespace wayfern
