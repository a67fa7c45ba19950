#pragma once
// For the settings window figures: the root's navigation over `state` with nothing to log or refresh.
#include "app/settings_window/window/settings_root_view.hpp"

namespace window_figures {

inline wayfern::SettingsRootNavigation::Dependencies quietSettingsNavigation(wayfern::SettingsNavigationState* state) {
  return {.state = state,
          .accountAccessAvailable = [] { return true; },
          .logScreenView = {},
          .logInteraction = {},
          .refreshSystemPermissions = {},
          .refreshLaunchAtLogin = {}};
}

}  // namespace window_figures
