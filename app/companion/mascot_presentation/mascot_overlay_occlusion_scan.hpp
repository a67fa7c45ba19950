#pragma once
// The geometric half of the occlusion check: which windows in front of the mascot's target cover the
// core of the overlay, front to back. Only these are worth asking an accessibility classifier about.
// Windows of the target's own full-screen group never occlude; this application's companion and mascot
// panels never do; another window of a layer other than the normal one only as a large floating window
// (inside a display, not the size of one, and taller than both 48 points and the overlay).
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "app/companion/mascot_presentation/mascot_overlay_occlusion.hpp"
#include "app/companion/mascot_target_resolution/eligibility/mascot_owned_window_classification_source.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"

namespace wayfern {

struct MascotOverlayCoveringWindow {
  WindowIdentity identity;
  int orderIndex = 0;
  AppKitGlobalRect frame;         // in the bottom-left space
  AppKitGlobalRect intersection;  // with the whole overlay frame
  friend bool operator==(const MascotOverlayCoveringWindow&, const MascotOverlayCoveringWindow&) = default;
};

struct MascotOverlayOcclusionScan {
  WindowIdentity targetIdentity;
  int targetOrderIndex = 0;
  AppKitGlobalRect overlayFrame;
  std::vector<MascotOverlayCoveringWindow> covering;  // front to back
  // The `geometry` failure of a candidate behind the covering windows, where the scan stopped.
  std::optional<MascotOverlayOcclusionFailure> stoppedBy;
};

struct MascotOverlayOcclusionScanRules {
  int normalWindowLayer = 0;
  std::int32_t wayfernProcessID = 0;
  // Read on the main thread; only this application's windows are asked about.
  MascotOwnedWindowClassificationSource& ownedWindows;
};

// Fails with `targetWindowNotOrdered` when none of the target's windows is in `order`.
std::expected<MascotOverlayOcclusionScan, MascotOverlayOcclusionFailure> scanOverlayOcclusion(
    const MascotOverlayOcclusionScanRules& rules, const MascotOverlayOcclusionProposal& proposal,
    const OnScreenWindowOrderSnapshot& order, const DesktopTopology& topology);

}  // namespace wayfern
