#pragma once
// What the coordinator answers before it lays the overlay out for a target and the snapshot it came
// from: is the window full screen, on which rectangle's top edge does the figure sit, and which display
// manages the window. A conflicted or unavailable full-screen fact is a coordinator failure; every
// other answer that cannot be given is a layout failure.
//
// The managed display is the display holding the top edge (its top-right anchor), the one sharing the
// most area with it when no display holds the anchor, and only then the display the window server
// names: a window whose top edge lies on another display than most of the window is laid out on the
// display of its top edge. Displays with identical frames (mirrored outputs) count as one.
#include <expected>
#include <optional>
#include <vector>

#include "app/companion/mascot_presentation/mascot_overlay_layout_policy.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_coordinator_failure.hpp"
#include "app/companion/mascot_target_resolution/mascot_presentation_target.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"

namespace wayfern {

// True exactly when the snapshot knows the window is full screen.
std::expected<bool, MascotPresentationCoordinatorFailure> targetIsFullscreen(const WindowSnapshot& snapshot);

struct MascotOverlayTopEdge {
  AppKitGlobalRect frame;
  MascotOverlayTargetTopEdgeSource source = MascotOverlayTargetTopEdgeSource::windowFrame;
  friend bool operator==(const MascotOverlayTopEdge&, const MascotOverlayTopEdge&) = default;
};

// The window frame; for a full-screen window the current window frame grown by its group's extensions
// (not the group frame the resolution stored, which may be older), which needs a resolved group.
std::expected<MascotOverlayTopEdge, MascotOverlayLayoutFailure> overlayTopEdgeFrame(
    bool isFullscreen, const MascotPresentationTarget& target);

// The display of `topEdge` by the rule above, if one holds or meets it.
std::optional<DisplayGeometry> displayOfTopEdge(const DesktopTopology& topology, const AppKitGlobalRect& topEdge);

// The managed display of the target's window, which `topEdge` must touch.
std::expected<DisplayGeometry, MascotOverlayLayoutFailure> overlayDisplay(
    const MascotPresentationTarget& target, const AppKitGlobalRect& topEdge,
    WindowManagedDisplayProviding& managedDisplays, DesktopTopologyProviding& topologies);

// The three answers after the full-screen flag, in order, as the layout policy's request.
std::expected<MascotOverlayLayoutRequest, MascotOverlayLayoutFailure> overlayLayoutRequest(
    bool isFullscreen, const MascotPresentationTarget& target, bool appearanceHasTopEdgeImage,
    WindowManagedDisplayProviding& managedDisplays, DesktopTopologyProviding& topologies);

// The evidence an unavailable presentation records for `failure`: the target's resolution evidence
// (primary first) when its full-screen group was unavailable, the evidence of its geometry otherwise.
std::vector<WindowEvidence> overlayLayoutFailureEvidence(const MascotOverlayLayoutFailure& failure,
                                                         const MascotPresentationTarget& target);

}  // namespace wayfern
