#pragma once
// The VodiDUD page's own style: the card's 13-point text in the primary colour, its 16-point title, the
// secondary texts and the usage bars, in the settings palette of the colour scheme. Installed once per
// display; it follows a change of the theme by itself. Main thread.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

struct SettingsVodiDUDStyleSheet {
  static std::string css(ColorScheme colorScheme);
  static void apply();
};

}  // namespace wayfern
