#pragma once
// MacOSComputerSyntheticAppFocusState: what synthetic focus made a process believe (that it is the
// active application, that it has the focus) and whether it really was in front when last seen; and
// how a lease's reading and a real activation of some application rewrite it.
#include <cstdint>
#include <optional>

#include "app/computer_use/input/process/process_instance_identity.hpp"

namespace wayfern {

struct MacOSComputerSyntheticAppFocusState {
  MacOSComputerProcessInstanceIdentity processIdentity;
  bool applicationBelievesItIsActive = false;
  bool applicationBelievesItHasFocus = false;
  bool applicationIsActive = false;
  friend bool operator==(const MacOSComputerSyntheticAppFocusState&, const MacOSComputerSyntheticAppFocusState&) = default;

  // Whether a lease must post synthetic focus events to the process.
  bool needsSyntheticFocus() const {
    return !applicationIsActive && !(applicationBelievesItIsActive && applicationBelievesItHasFocus);
  }
};

// The state of `identity` now, from what was stored for its process (a state of another instance is
// ignored) and the frontmost application's process, if any.
MacOSComputerSyntheticAppFocusState evaluatedFocusState(const std::optional<MacOSComputerSyntheticAppFocusState>& stored,
                                                        const MacOSComputerProcessInstanceIdentity& identity,
                                                        std::optional<std::int32_t> frontmostProcessID);

// `state` after `activatedProcessID` became the active application.
MacOSComputerSyntheticAppFocusState afterApplicationActivation(MacOSComputerSyntheticAppFocusState state,
                                                               std::int32_t activatedProcessID);

}  // namespace wayfern
