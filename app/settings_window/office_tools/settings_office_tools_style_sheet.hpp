#pragma once
// The style sheet of the office tools section for a colour scheme: its title and description in the
// interface font, the caption lines, the secondary texts and the orange failure title. Main thread.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

struct SettingsOfficeToolsStyleSheet {
  static std::string css(ColorScheme colorScheme);
  // Installs the sheet once per display; it follows later changes of the theme by itself.
  static void apply();
};

}  // namespace wayfern
