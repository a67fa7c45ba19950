#pragma once
// The style sheet of the skills card for a colour scheme: the card's title, the disclosure header and
// its chevron, the skill rows' three lines and the empty label, in the interface font and the settings
// palette. Main thread.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

struct SettingsSkillsStyleSheet {
  static std::string css(ColorScheme colorScheme);
  // Installs the sheet once per display; it follows later changes of the theme by itself.
  static void apply();
};

}  // namespace wayfern
