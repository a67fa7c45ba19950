#include "app/settings_window/style/settings_style_sheet.hpp"

#include <fmt/format.h>

#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/settings_window/style/settings_card_geometry.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {

std::string settingsFont(double size, double weight) { return FigmaConversationInterfaceFont::make(size, weight).css(); }

namespace {

// GTK draws the border outside the padding, so the padding gives up the border's width to keep the
// content's insets from the card's outer edge.
std::string settingsCardPadding(SettingsCardStyle style) {
  const SettingsCardInsets insets = settingsCardContentInsets(style);
  return fmt::format("{}px {}px {}px {}px", insets.top - kSettingsCardBorderWidth, insets.trailing - kSettingsCardBorderWidth,
                     insets.bottom - kSettingsCardBorderWidth, insets.leading - kSettingsCardBorderWidth);
}

}  // namespace

std::string SettingsStyleSheet::css(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  return fmt::format(R"(
.settings-sidebar {{ background-color: {sidebar}; }}
.settings-canvas {{ background-color: {canvas}; }}
button.settings-nav-row {{ {font14medium} color: {primary}; padding: 12px; border: none; box-shadow: none; outline: none;
                           border-radius: 12px; background: none; min-height: 0; }}
button.settings-nav-row.selected {{ background: {selected}; }}
.settings-nav-icon {{ -gtk-icon-size: 14px; min-width: 14px; min-height: 14px; }}
.settings-page-title {{ {font20semibold} color: {title}; }}
.settings-placeholder {{ {font14medium} color: {secondary}; }}
.settings-placeholder-icon {{ color: {secondary}; -gtk-icon-size: 48px; }}
.settings-card {{ background-color: {cardSurface}; border: 1px solid {cardBorder}; }}
.settings-card.compact {{ padding: {compactPadding}; border-radius: {compactRadius}px; }}
.settings-card.spacious {{ padding: {spaciousPadding}; border-radius: {spaciousRadius}px; }}
button.settings-action {{ {font13} color: {primary}; padding: 6px 10px; border-radius: 8px; border: none; box-shadow: none;
                          background: {controlFill}; min-height: 0; min-width: 0; }}
button.settings-action:active {{ background: {controlFill72}; }}
button.settings-action.destructive, button.settings-action.destructive:disabled {{ color: {red}; }}
button.settings-action:disabled {{ color: {primary}; opacity: 0.5; }}
.settings-failure-label {{ {font12} color: {red}; }}
button.settings-refresh {{ color: {primary}; padding: 0; min-width: 24px; min-height: 24px; border: none; box-shadow: none;
                           background: none; -gtk-icon-size: 13px; }}
button.settings-refresh:disabled {{ color: {primary}; opacity: 0.42; }}
.settings-refresh-placeholder {{ color: {secondary}; }}
menubutton.settings-selection > button {{ padding: 4px 8px; border-radius: 8px; border: none; box-shadow: none;
                                          background: {controlFill}; min-height: 0; }}
menubutton.settings-selection:disabled {{ opacity: 0.5; }}
.settings-selection-title {{ {font13} color: {primary}; }}
.settings-chevron {{ color: {secondary}; -gtk-icon-size: 8px; margin: 1px; }}
)",
                     fmt::arg("sidebar", themeCssColor(style.sidebarSurface)), fmt::arg("canvas", themeCssColor(style.canvas)),
                     fmt::arg("selected", themeCssColor(style.selectedNavigationSurface)),
                     fmt::arg("cardSurface", themeCssColor(style.cardSurface)),
                     fmt::arg("cardBorder", themeCssColor(style.cardBorder)),
                     fmt::arg("controlFill", themeCssColor(style.controlFill)),
                     fmt::arg("controlFill72", themeCssColor(style.controlFill, 0.72)),
                     fmt::arg("primary", themeCssColor(style.primaryText)), fmt::arg("title", themeCssColor(style.titleText)),
                     fmt::arg("secondary", themeCssColor(style.secondaryText)), fmt::arg("red", themeCssColor(kSettingsSystemRed)),
                     fmt::arg("compactPadding", settingsCardPadding(SettingsCardStyle::compact)),
                     fmt::arg("compactRadius", settingsCardCornerRadius(SettingsCardStyle::compact)),
                     fmt::arg("spaciousPadding", settingsCardPadding(SettingsCardStyle::spacious)),
                     fmt::arg("spaciousRadius", settingsCardCornerRadius(SettingsCardStyle::spacious)),
                     fmt::arg("font12", settingsFont(12, 400)), fmt::arg("font13", settingsFont(13, 400)),
                     fmt::arg("font14medium", settingsFont(14, 500)), fmt::arg("font20semibold", settingsFont(20, 600)));
}

void SettingsStyleSheet::apply() { installThemeStyleSheet("settings-window-styles", &SettingsStyleSheet::css); }

}  // namespace wayfern
