#pragma once
// What applies the chosen theme to the application's appearance (the GTK dark-variant preference, or
// following the desktop's colour scheme). Main thread.
#include "app/shared_values/wayfern_theme.hpp"

namespace wayfern {

class WayfernAppearanceApplying {
 public:
  virtual ~WayfernAppearanceApplying() = default;
  virtual void applyTheme(WayfernTheme theme) = 0;
};

}  // namespace wayfern
