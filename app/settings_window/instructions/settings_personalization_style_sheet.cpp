#include "app/settings_window/instructions/settings_personalization_style_sheet.hpp"

#include <fmt/format.h>

#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {

namespace {

// The instructions section writes in the system font, as a text editor does.
std::string personalizationSystemFont(double size, double weight) {
  return fmt::format("font-family: {}; font-size: {}px; font-weight: {};", FigmaConversationInterfaceFont::systemFamily, size,
                     weight);
}

}  // namespace

std::string SettingsPersonalizationStyleSheet::css(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  return fmt::format(R"(
.settings-headline {{ {system13semibold} color: {primary}; }}
.settings-subheadline {{ {system11} color: {secondary}; }}
.settings-subheadline.failure {{ color: {red}; }}
button.settings-link {{ {system11} color: {accent}; padding: 0; min-height: 0; min-width: 0; border: none; box-shadow: none;
                        background: none; }}
button.settings-link:hover label {{ text-decoration: underline; }}
.settings-instructions-field {{ background-color: {field}; border: 1px solid {fieldBorder}; border-radius: {radius}px; }}
.settings-instructions-field textview, .settings-instructions-field textview text {{ {system13} color: {primary};
                                                                                     background: none; }}
.settings-memory-title {{ {font16semibold} color: {primary}; }}
.settings-memory-detail {{ {font13} color: {secondary}; }}
.settings-memory-row-title {{ {font14medium} color: {primary}; }}
.settings-memory-row-detail {{ {font12} color: {secondary}; }}
.settings-memory-loading {{ {font13} color: {secondary}; }}
.settings-memory-notice {{ {font12} color: {red}; }}
.settings-memory-notice.subheadline {{ {font11} }}
.settings-memory-notice.succeeded {{ color: {green}; }}
.settings-alert {{ background-color: {cardSurface}; }}
.settings-alert-title {{ {system13semibold} color: {primary}; }}
.settings-alert-message {{ {system11} color: {primary}; }}
)",
                     fmt::arg("primary", themeCssColor(style.primaryText)),
                     fmt::arg("secondary", themeCssColor(style.secondaryText)),
                     fmt::arg("cardSurface", themeCssColor(style.cardSurface)),
                     fmt::arg("red", themeCssColor(kSettingsSystemRed)), fmt::arg("green", themeCssColor(kSettingsSystemGreen)),
                     fmt::arg("accent", themeCssColor(SystemColor{SystemColorName::accent})),
                     fmt::arg("field", themeCssColor(SystemColor{SystemColorName::windowBackground})),
                     fmt::arg("fieldBorder", themeCssColor(style.secondaryText, 0.25)),
                     fmt::arg("radius", editorCornerRadius), fmt::arg("font11", settingsFont(11, 400)),
                     fmt::arg("font12", settingsFont(12, 400)), fmt::arg("font13", settingsFont(13, 400)),
                     fmt::arg("font14medium", settingsFont(14, 500)),
                     fmt::arg("font16semibold", settingsFont(16, 600)),
                     fmt::arg("system11", personalizationSystemFont(11, 400)),
                     fmt::arg("system13", personalizationSystemFont(13, 400)),
                     fmt::arg("system13semibold", personalizationSystemFont(13, 600)));
}

void SettingsPersonalizationStyleSheet::apply() {
  installThemeStyleSheet("settings-personalization-styles", &SettingsPersonalizationStyleSheet::css);
}

}  // namespace wayfern
