#include "app/conversation/history_list/views/home_history_palette.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/gtk_system_colors.hpp"
#include "app/shared_ui/style/wayfern_palette.hpp"

namespace wayfern {

namespace {

// One provider per installed sheet; main context only.
struct SchemeFollowingStyle {
  std::string (*sheet)(ColorScheme);
  GtkCssProvider* provider;
};
std::vector<SchemeFollowingStyle>& schemeFollowingStyles() {
  static std::vector<SchemeFollowingStyle> styles;
  return styles;
}

void reloadSchemeFollowingStyle(const SchemeFollowingStyle& style) {
  const auto text = style.sheet(GtkSystemColors::currentColorScheme());
  gtk_css_provider_load_from_data(style.provider, text.c_str(), static_cast<gssize>(text.size()));
}

WayfernColor withOpacity(const WayfernColor& color, double opacity) {
  auto value = GtkSystemColors::resolve(color);
  value.alpha *= opacity;
  return WayfernColor(value);
}

}  // namespace

HomeHistoryPalette homeHistoryPalette(ColorScheme colorScheme) {
  const WayfernPalette palette(colorScheme);
  return {colorScheme == ColorScheme::light ? WayfernColor(SrgbColor{1, 1, 1, 1})
                                            : WayfernColor(SystemColor{SystemColorName::underPageBackground}),
          palette.primaryText, palette.secondaryText, palette.brandForeground};
}

std::string cssColor(const WayfernColor& color) {
  const SrgbColor value = GtkSystemColors::resolve(color);
  const auto byte = [](double component) { return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255)); };
  return fmt::format("rgba({},{},{},{:.3f})", byte(value.red), byte(value.green), byte(value.blue), value.alpha);
}

std::string homeHistoryStyleSheet(ColorScheme scheme) {
  const auto colors = homeHistoryPalette(scheme);
  const WayfernPalette palette(scheme);
  // A row is at least 54 high with its padding (GTK's min-height leaves the padding out).
  return fmt::format(
      R"(.home-history-search {{ min-height: 34px; padding: 0 10px; border-radius: 8px;
  background-color: {searchFill}; color: {secondary}; }}
.home-history-search image {{ color: {secondary}; -gtk-icon-size: 11px; }}
.home-history-search text {{ {searchFont} color: {secondary}; background: none; }}
.home-history-row {{ min-height: 40px; padding: 7px 9px; border-radius: 8px; }}
.home-history-row.hovered {{ background-color: {hover}; }}
.home-history-row.selected {{ background-color: {selected}; }}
.home-history-row-title {{ {rowTitleFont} color: {primary}; }}
.home-history-row-time {{ {rowTimeFont} color: {secondary}; }}
.home-thread-icon-placeholder {{ color: {secondary}; background-color: {placeholder}; }}
.home-recent-card {{ background-color: {card}; border: 1px solid {cardBorder}; border-radius: 24px; padding: 16px; }}
.home-recent-title {{ font-size: 14px; font-weight: bold; color: {primary}; }}
.home-recent-view-all {{ font-size: 14px; color: {brand}; background: none; border: none; box-shadow: none; padding: 0; }}
.home-recent-row {{ min-height: 38px; background: none; border: none; box-shadow: none; padding: 0; }}
.home-recent-row-title {{ font-size: 14px; font-weight: 500; color: {primary}; }}
.home-recent-row-time {{ font-size: 12px; color: {tertiary}; }}
.home-recent-row-chevron {{ color: {secondary}; -gtk-icon-size: 10px; }}
.home-recent-state {{ color: {secondary}; min-height: 115px; }}
.home-recent-state image {{ -gtk-icon-size: 22px; }}
.home-recent-state-title {{ font-size: 14px; }}
.home-recent-state-failed-title {{ font-size: 14px; color: {primary}; }}
.home-recent-state-detail, .home-recent-loading {{ font-size: 12px; }}
.home-recent-retry {{ font-size: 12px; background: none; border: none; box-shadow: none; color: {brand}; }}
)",
      fmt::arg("searchFill", cssColor(withOpacity(colors.primaryText, 0.06))),
      fmt::arg("secondary", cssColor(colors.secondaryText)), fmt::arg("primary", cssColor(colors.primaryText)),
      fmt::arg("tertiary", cssColor(palette.tertiaryText)), fmt::arg("brand", cssColor(colors.brandForeground)),
      fmt::arg("hover", cssColor(withOpacity(colors.primaryText, 0.04))),
      fmt::arg("selected", cssColor(withOpacity(colors.brandForeground, 0.08))),
      fmt::arg("placeholder", cssColor(withOpacity(colors.secondaryText, 0.6 * 0.3))),
      fmt::arg("card", cssColor(palette.cardSurface)), fmt::arg("cardBorder", cssColor(palette.cardBorder)),
      fmt::arg("searchFont", FigmaConversationInterfaceFont::make(12, 400).css()),
      fmt::arg("rowTitleFont", FigmaConversationInterfaceFont::make(13, 500).css()),
      fmt::arg("rowTimeFont", FigmaConversationInterfaceFont::make(11, 400).css()));
}

void installSchemeFollowingStyle(std::string (*sheet)(ColorScheme)) {
  auto& styles = schemeFollowingStyles();
  if (std::ranges::any_of(styles, [&](const auto& style) { return style.sheet == sheet; })) return;
  if (styles.empty()) {
    auto* settings = gtk_settings_get_default();
    const auto changed = +[](GObject*, GParamSpec*, gpointer) {
      for (const auto& style : schemeFollowingStyles()) reloadSchemeFollowingStyle(style);
    };
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(changed), nullptr);
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(changed), nullptr);
  }
  styles.push_back({sheet, gtk_css_provider_new()});
  reloadSchemeFollowingStyle(styles.back());
  gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(styles.back().provider),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void installHomeHistoryStyle() { installSchemeFollowingStyle(homeHistoryStyleSheet); }

}  // namespace wayfern
