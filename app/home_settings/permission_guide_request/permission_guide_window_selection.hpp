#pragma once
// Which of the settings application's on-screen windows the guide attaches to: exactly one, several
// (a conflict the resolver refuses), or none yet.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

struct PermissionGuideWindowSelection {
  OBSERVATION_CASE(selected, WindowIdentity identity;);
  // Sorted by process ID, then by window number.
  OBSERVATION_CASE(conflict, std::vector<WindowIdentity> identities;);
  OBSERVATION_CASE(none, );
  OBSERVATION_CASES(PermissionGuideWindowSelection, selected, conflict, none);
};

struct PermissionGuideWindowSelectionFailure {
  OBSERVATION_CASE(invalidProcessID, std::int32_t processID = 0;);
  OBSERVATION_CASES(PermissionGuideWindowSelectionFailure, invalidProcessID);

  // "Wayfern.PermissionGuideWindowSelectionFailure.invalidProcessID(processID: -1)".
  std::string describe() const;
};

}  // namespace wayfern
