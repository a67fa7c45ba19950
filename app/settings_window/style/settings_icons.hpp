#pragma once
// The settings window's images by the names its views use (asset names such as "SettingsGeneralIcon",
// symbol names such as "arrow.clockwise"), drawn from the desktop theme's symbolic icons, which GTK
// tints with the widget's foreground colour like template images.
#include <string_view>

namespace wayfern {

// The theme icon for an image name; "image-missing" for a name the window does not use.
const char* settingsIconName(std::string_view imageName);

}  // namespace wayfern
