#pragma once
// Where a toolkit puts an element it does not draw.
#include "platform/desktop/desktop_geometry.hpp"

namespace wayfern {

// GTK 3 places a widget it does not draw (the items of a closed menu, a hidden tool bar, a tab page not
// shown) at the most negative 32-bit origin. Moved onto the screen by its window's offset that origin
// stays beyond 2^30 points, where nothing drawn ever lies and no scroll brings anything into view.
bool isNotDrawnOrigin(const platform::DesktopPoint& origin);

}  // namespace wayfern
