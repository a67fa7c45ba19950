#include "app/conversation/window/conversation_window_style.hpp"

#include <gtk/gtk.h>

#include <cmath>

#include <fmt/format.h>

#include "app/shared_ui/style/gtk_system_colors.hpp"
#include "app/shared_ui/style/wayfern_palette.hpp"

namespace wayfern {

std::string conversationWindowStyleSheet(ColorScheme scheme) {
  const WayfernPalette palette(scheme);
  // The history column and the header take the history lists' background.
  const WayfernColor sideBackground = homeHistoryPalette(scheme).background;
  return fmt::format(
      R"(.conversation-window-surface {{ background-color: {surface}; }}
.conversation-history-column, .conversation-history-column listview, .conversation-history-column scrolledwindow {{
  background-color: {side}; }}
.conversation-history-column listview > row {{ border-radius: 8px; padding: 0; margin: 1px 0; }}
.conversation-history-column listview > row, .conversation-history-column listview > row:hover,
.conversation-history-column listview > row:selected {{ background: none; }}
.conversation-history-column scrolledwindow.without-rows:focus-visible {{ outline: 2px solid {focus}; outline-offset: -4px;
  border-radius: 10px; }}
.conversation-history-state {{ color: {secondary}; }}
.conversation-header-bar {{ background-color: {side}; min-height: 42px; }}
.conversation-header-title {{ color: {primary}; font-size: 12px; font-weight: 500; }}
.conversation-header-button {{ min-width: 28px; min-height: 28px; padding: 0; border-radius: 7px;
  background: none; border: none; box-shadow: none; color: {secondary}; }}
.conversation-header-button:active {{ background-color: {control}; }}
.conversation-window-placeholder-title {{ color: {primary}; font-size: 17px; font-weight: 600; }}
.conversation-window-placeholder-detail {{ color: {secondary}; }}
)",
      fmt::arg("surface", cssColor(conversationSurface(scheme))), fmt::arg("side", cssColor(sideBackground)),
      fmt::arg("control", cssColor(palette.controlFill)), fmt::arg("primary", cssColor(palette.primaryText)),
      fmt::arg("secondary", cssColor(palette.secondaryText)),
      // The theme's own focus ring, which the other controls show.
      fmt::arg("focus", scheme == ColorScheme::light ? "rgba(53,132,228,0.5)" : "rgba(255,255,255,0.3)"));
}

void installConversationWindowStyle() {
  installHomeHistoryStyle();
  installSchemeFollowingStyle(conversationWindowStyleSheet);
}

}  // namespace wayfern
