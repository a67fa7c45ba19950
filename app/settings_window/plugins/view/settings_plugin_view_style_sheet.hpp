#pragma once
// The plugins section's style classes for a colour scheme: its titles, row texts, notices, footers and
// the marketplace editor, in the interface font at the section's sizes. Main thread.
#include <string>

#include "app/shared_ui/style/wayfern_color.hpp"

namespace wayfern {

struct SettingsPluginViewStyleSheet {
  static std::string css(ColorScheme colorScheme);
  // Installs the settings sheet and this one for the display, once.
  static void apply();
};

}  // namespace wayfern
