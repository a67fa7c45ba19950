#include "app/computer_use/focus_control/synthetic_app_focus_state.hpp"

namespace wayfern {

MacOSComputerSyntheticAppFocusState evaluatedFocusState(const std::optional<MacOSComputerSyntheticAppFocusState>& stored,
                                                        const MacOSComputerProcessInstanceIdentity& identity,
                                                        std::optional<std::int32_t> frontmostProcessID) {
  const bool nowActive = frontmostProcessID && *frontmostProcessID == identity.processID;
  if (!stored || stored->processIdentity != identity) return {identity, false, false, nowActive};
  if (!frontmostProcessID) {
    return {identity, stored->applicationBelievesItIsActive && !stored->applicationIsActive,
            stored->applicationBelievesItHasFocus && !stored->applicationIsActive, false};
  }
  if (stored->applicationIsActive) return {identity, nowActive, nowActive, nowActive};
  return {identity, stored->applicationBelievesItIsActive, stored->applicationBelievesItHasFocus, nowActive};
}

MacOSComputerSyntheticAppFocusState afterApplicationActivation(MacOSComputerSyntheticAppFocusState state,
                                                               std::int32_t activatedProcessID) {
  const bool active = activatedProcessID == state.processIdentity.processID;
  if (state.applicationIsActive) {
    state.applicationBelievesItIsActive = active;
    state.applicationBelievesItHasFocus = active;
  }
  state.applicationIsActive = active;
  return state;
}

}  // namespace wayfern
