#include "app/settings_window/style/settings_icons.hpp"

#include <array>
#include <utility>

namespace wayfern {

const char* settingsIconName(std::string_view imageName) {
  static constexpr std::array<std::pair<std::string_view, const char*>, 23> icons{{
      {"SettingsDiscoverIcon", "find-location-symbolic"},
      {"SettingsGeneralIcon", "preferences-other-symbolic"},
      {"SettingsExtensionsIcon", "application-x-addon-symbolic"},
      {"SettingsChevronUpIcon", "pan-up-symbolic"},
      {"SettingsChevronDownIcon", "pan-down-symbolic"},
      {"bolt.circle", "power-profile-performance-symbolic"},
      {"link", "insert-link-symbolic"},
      {"gearshape", "emblem-system-symbolic"},
      {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
      {"exclamationmark.triangle", "dialog-warning-symbolic"},
      {"arrow.clockwise", "view-refresh-symbolic"},
      {"checkmark", "object-select-symbolic"},
      {"plus", "list-add-symbolic"},
      {"network", "network-workgroup-symbolic"},
      {"doc.text.magnifyingglass", "system-search-symbolic"},
      {"shippingbox", "package-x-generic-symbolic"},
      // The end-pointing arrow turns to the left in a right-to-left layout, as the theme's -rtl icon.
      {"chevron.right", "pan-end-symbolic"},
      {"chevron.down", "pan-down-symbolic"},
      {"doc.on.doc", "edit-copy-symbolic"},
      {"checkmark.circle", "emblem-ok-symbolic"},
      {"puzzlepiece.extension", "application-x-addon-symbolic"},
      {"lock", "changes-prevent-symbolic"},
      {"person.badge.key", "dialog-password-symbolic"},
  }};
  for (const auto& [name, icon] : icons) {
    if (name == imageName) return icon;
  }
  return "image-missing";
}

}  // namespace wayfern
