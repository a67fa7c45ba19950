#pragma once
// The general page's own styles over the settings palette: row titles, captions and notes, the red
// failure lines, the permission rows with their capsules and the about card. Installed once per display
// and remade with the theme, like the window's own sheet. Main thread, after GTK is initialised.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

struct SettingsGeneralStyleSheet {
  static std::string css(ColorScheme colorScheme);
  static void apply();
};

}  // namespace wayfern
