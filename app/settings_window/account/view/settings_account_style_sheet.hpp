#pragma once
// The account page's text styles (title, label, value, detail, failure, notice), its monospaced user id
// and digits, small activity indicators, progress bars and dividers, for a colour scheme. Installed once
// per display beside the settings window's sheet; it follows a change of theme by itself. Main thread.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

// The system orange of notices.
inline constexpr SrgbColor kSettingsSystemOrange = SrgbColor::bytes(255, 149, 0);

struct SettingsAccountStyleSheet {
  static std::string css(ColorScheme colorScheme);
  static void apply();
};

}  // namespace wayfern
