#pragma once
// The style sheet of the settings window for a colour scheme: the palette's colours and the interface
// font at the sizes of the sidebar, the page header, cards, action buttons and the shared controls.
// Main thread.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

// The CSS declarations of the interface font at `size` points and `weight`, which every settings view writes in.
std::string settingsFont(double size, double weight);

struct SettingsStyleSheet {
  static std::string css(ColorScheme colorScheme);
  // Installs the sheet for the display's colour scheme once per display; it follows later changes of
  // the theme by itself.
  static void apply();
};

}  // namespace wayfern
