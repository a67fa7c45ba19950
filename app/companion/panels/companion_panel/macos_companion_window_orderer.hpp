#pragma once
// MacOSCompanionWindowOrderer: puts a companion panel directly above its target window in the X
// server's stacking order, at the normal level, although that window belongs to another application.
// X11 has one ordering call where the design has two: the panel is restacked on the window manager's
// frame of the target, and the panel follows when that frame is restacked later. Main thread only.
#include <cstdint>
#include <expected>

#include "app/companion/model/presentation/companion_window_ordering_failure.hpp"
#include "app/companion/panels/companion_panel/macos_companion_panel.hpp"

namespace wayfern {

struct MacOSCompanionWindowOrderer {
  // Fails with `invalidPanelWindowID` for a closed panel, `invalidTargetWindowID` for window 0 (nothing
  // ordered), `orderRejected` with the X error code when the server refuses the restack (3, a bad
  // window, when the target is gone).
  std::expected<void, CompanionWindowOrderingFailure> orderAbove(MacOSCompanionPanel& panel,
                                                                 std::uint32_t targetWindowNumber) const;
};

}  // namespace wayfern
