#pragma once
// The style sheet of the personalization page (the personal instructions section and the memory
// settings) for a colour scheme: its fonts at their sizes, the palette's text colours, the editor's
// rounded field and the alerts that confirm a loss. Main thread.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

// The system green of a finished reset.
inline constexpr SrgbColor kSettingsSystemGreen = SrgbColor::bytes(52, 199, 89);

struct SettingsPersonalizationStyleSheet {
  static std::string css(ColorScheme colorScheme);
  // Installs the sheet once per display; it follows later changes of the theme by itself.
  static void apply();

  static constexpr int editorHeight = 220;
  static constexpr int editorInset = 8;
  static constexpr int editorCornerRadius = 10;
};

}  // namespace wayfern
