#pragma once
// The archived conversations page's own style in the settings palette of the colour scheme: the search
// row on the control fill, the rows' title and time, the row separators, the overlay's texts and the
// restore failure alert. Installed once per display; it follows a change of the theme by itself. Main
// thread.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

struct SettingsArchivedConversationsStyleSheet {
  static std::string css(ColorScheme colorScheme);
  static void apply();
};

}  // namespace wayfern
