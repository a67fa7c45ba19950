#pragma once
// Why the settings application's window was not found.
#include <cstdint>
#include <string>
#include <vector>

#include "app/home_settings/permission_guide_request/permission_guide_window_selection.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"

namespace wayfern {

struct MacOSSystemSettingsWindowResolutionFailure {
  // The time-out passed and the settings application never came to the front.
  OBSERVATION_CASE(settingsApplicationDidNotActivate, std::string bundleIdentifier;);
  // The settings application is in front with a process identifier below 1.
  OBSERVATION_CASE(settingsApplicationProcessInvalid, std::int32_t processID = 0;);
  OBSERVATION_CASE(windowOrdering, OnScreenWindowOrderingFailure failure;);
  OBSERVATION_CASE(selection, PermissionGuideWindowSelectionFailure failure;);
  // Several eligible windows, in the selection policy's order.
  OBSERVATION_CASE(candidateConflict, std::int32_t processID = 0; std::vector<WindowIdentity> candidates;);
  // The time-out passed while the settings application was in front without an eligible window.
  OBSERVATION_CASE(settingsWindowUnavailable, std::int32_t processID = 0;);
  OBSERVATION_CASE(cancelled, );
  OBSERVATION_CASES(MacOSSystemSettingsWindowResolutionFailure, settingsApplicationDidNotActivate,
                    settingsApplicationProcessInvalid, windowOrdering, selection, candidateConflict,
                    settingsWindowUnavailable, cancelled);
};

}  // namespace wayfern
