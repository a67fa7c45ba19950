#include "app/settings_window/archive/settings_archived_conversations_style_sheet.hpp"

#include <fmt/format.h>

#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/theme_style_sheet.hpp"
#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {

std::string SettingsArchivedConversationsStyleSheet::css(ColorScheme colorScheme) {
  const SettingsVisualStyle style(colorScheme);
  const auto font = [](double size, double weight) { return FigmaConversationInterfaceFont::make(size, weight).css(); };
  return fmt::format(R"(
.settings-archive-separator {{ min-height: 1px; background-color: {cardBorder}; }}
.settings-archive-secondary {{ {font13} color: {secondary}; }}
.settings-archive-failure-title {{ {font14semibold} color: {primary}; }}
.settings-archive-failure-detail {{ {font12} color: {secondary}; }}
.settings-archive-alert {{ background-color: {card}; }}
.settings-archive-alert-title {{ {font14semibold} color: {primary}; }}
.settings-archive-alert-message {{ {font13} color: {secondary}; }}
)",
                     fmt::arg("card", themeCssColor(style.cardSurface)),
                     fmt::arg("cardBorder", themeCssColor(style.cardBorder)),
                     fmt::arg("primary", themeCssColor(style.primaryText)),
                     fmt::arg("secondary", themeCssColor(style.secondaryText)), fmt::arg("font12", font(12, 400)),
                     fmt::arg("font13", font(13, 400)),
                     fmt::arg("font14semibold", font(14, 600)));
}

void SettingsArchivedConversationsStyleSheet::apply() {
  installThemeStyleSheet("settings-archived-conversations-styles", &SettingsArchivedConversationsStyleSheet::css);
}

}  // namespace wayfern
