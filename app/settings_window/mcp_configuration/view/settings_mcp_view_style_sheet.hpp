#pragma once
// The style sheet of the MCP section and its server rows: the title, names, status texts, captions and
// the status dots in the settings palette of the colour scheme on screen. Main thread.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_server_row_presentation.hpp"

namespace wayfern {

struct SettingsMcpViewStyleSheet {
  static std::string css(ColorScheme colorScheme);
  // Installs the sheet once per display; it follows later changes of the theme by itself.
  static void apply();
  // The status dot's colour; the secondary one is the theme's secondary label colour.
  static WayfernColor statusColour(SettingsMcpStatusColour colour);
  // The dot's style class: "green", "orange", "red" or "secondary".
  static const char* statusClass(SettingsMcpStatusColour colour);
};

}  // namespace wayfern
