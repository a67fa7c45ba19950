#pragma once
// The plugin views' lengths in whole pixels, rounded to the nearest.
#include <cmath>

namespace wayfern {

inline int settingsPluginWholePoints(double points) { return static_cast<int>(std::lround(points)); }

}  // namespace wayfern
