#include "app/settings_window/general/settings_general_icons.hpp"

#include <array>
#include <utility>

#include "app/settings_window/style/settings_icons.hpp"

namespace wayfern {

const char* settingsGeneralIconName(std::string_view imageName) {
  static constexpr std::array<std::pair<std::string_view, const char*>, 5> icons{{
      {"SettingsWindowAccessIcon", "preferences-desktop-accessibility-symbolic"},
      {"SettingsImageAccessIcon", "video-display-symbolic"},
      {"SettingsAllowedIcon", "emblem-ok-symbolic"},
      {"doc.on.doc", "edit-copy-symbolic"},
      {"square.and.arrow.up", "send-to-symbolic"},
  }};
  for (const auto& [name, icon] : icons) {
    if (name == imageName) return icon;
  }
  return settingsIconName(imageName);
}

}  // namespace wayfern
