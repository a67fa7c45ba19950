#pragma once
// Style sheets that follow the desktop theme: installed once per display for the colour scheme on
// screen and made again whenever the theme changes, and the CSS text of a palette colour. Main thread,
// after GTK is initialised.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

// `key` names the sheet on the display; a second call with the same key does nothing.
void installThemeStyleSheet(const char* key, std::string (*css)(ColorScheme colorScheme));
// "rgba(r,g,b,a)" of the colour resolved against the theme on screen.
std::string themeCssColor(const WayfernColor& color, double opacity = 1);

}  // namespace wayfern
