#pragma once
// The theme icons of the images the general page and its share view name (asset names such as
// "SettingsAllowedIcon", symbol names such as "doc.on.doc"); names the window shares come from the
// window's own table.
#include <string_view>

namespace wayfern {

const char* settingsGeneralIconName(std::string_view imageName);

}  // namespace wayfern
