#pragma once
// Resolves colours against the GTK theme of the default display: the system colours map to the theme's
// named colours, and the colour scheme is the one the theme on screen draws in.
// Main thread, after GTK is initialised.
#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

// The theme's named colours in the order tried; the first one the theme defines wins.
struct SystemColorSource {
  const char* themeColor;
  const char* fallbackThemeColor;
  double opacity;  // label shades are the label colour made lighter
};

SystemColorSource systemColorSource(SystemColorName name);

class GtkSystemColors {
 public:
  static ColorScheme currentColorScheme();
  static SrgbColor resolve(SystemColorName name);
  static SrgbColor resolve(const WayfernColor& color);
};

}  // namespace wayfern
