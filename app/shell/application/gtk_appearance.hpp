#pragma once
// Applies the chosen theme to the application's windows: dark, light, or the desktop's preference.
#include "app/home_settings/settings_presentation/wayfern_appearance_applying.hpp"

namespace wayfern {

class GtkAppearance final : public WayfernAppearanceApplying {
 public:
  // Any thread: the change is made on the windows' main context.
  void applyTheme(WayfernTheme theme) override;
};

}  // namespace wayfern
