#pragma once
// The colours the history lists share (their background: white in the light scheme, the under-page
// colour otherwise; texts and brand from the shared palette), and the style sheet of the history pieces
// drawn with them, installed once per display and made again when the scheme changes. Every piece
// installs it when made, so it looks the same in whichever window shows first. Main context.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

struct HomeHistoryPalette {
  WayfernColor background;
  WayfernColor primaryText;
  WayfernColor secondaryText;
  WayfernColor brandForeground;
};

HomeHistoryPalette homeHistoryPalette(ColorScheme colorScheme);

// "rgba(r,g,b,a)" with 8-bit components, for a style sheet.
std::string cssColor(const WayfernColor& color);
std::string homeHistoryStyleSheet(ColorScheme scheme);
void installHomeHistoryStyle();
// Installs on the default display, once per `sheet`, the style `sheet` makes for the current scheme, and
// makes it again whenever the scheme changes.
void installSchemeFollowingStyle(std::string (*sheet)(ColorScheme));

}  // namespace wayfern
