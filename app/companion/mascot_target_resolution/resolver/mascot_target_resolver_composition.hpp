#pragma once
// How the application builds the mascot's target resolution, at launch and again at every recovery: new
// activation, focused-window, space, standard-control and pointer sources, a new eligibility policy (so its
// classification cache starts empty), a new resolver and a new controller around it; the window-order
// query, the managed-display source and the owned-window classification are made once and shared by all.
// Only builds: nothing is started and the desktop is not asked anything. Main executor.
#include <cstdint>
#include <expected>
#include <memory>
#include <set>

#include <boost/asio/any_io_executor.hpp>

#include "app/companion/mascot_target_resolution/eligibility/mascot_owned_window_classification_source.hpp"
#include "app/companion/mascot_target_resolution/mascot_fullscreen_window_frame.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolution_controller.hpp"
#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/own_windows.hpp"
#include "platform/desktop/pointer_monitor.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

// What every resolution's new sources read. All outlive every controller made from them.
struct MascotTargetResolutionDesktop {
  boost::asio::any_io_executor mainExecutor;
  foundation::Clock& clock;
  platform::AccessibilityClient& accessibility;
  AccessibilityCallLanes accessibilityLanes;
  platform::OwnWindows& ownWindows;
  std::shared_ptr<platform::WorkspaceEvents> workspace;
  std::shared_ptr<platform::PointerMonitor> pointer;
};

// Kept from the composition for every recovery; immutable.
struct MascotTargetResolutionRecoveryContext {
  std::shared_ptr<OnScreenWindowOrderingSource> windowOrder;  // also the overlay's occlusion check reads it
  std::set<std::int32_t> excludedProcessIDs;
  std::int32_t ownProcessID = 0;
  std::int64_t normalWindowLevel = 0;
  // The narrowest window the figure can stand on: its minimum width over its largest share of a window.
  double minimumTargetWidth = 0;
  std::shared_ptr<DesktopTopologyProviding> topology;
  std::shared_ptr<WindowManagedDisplayProviding> managedDisplays;
  double fullscreenEdgeTolerance = 1.0;
  std::shared_ptr<MascotOwnedWindowClassificationSource> ownedWindows;
};

// A new, unstarted controller over a new resolver. Fails only when the edge tolerance is invalid.
std::expected<std::shared_ptr<MascotTargetResolutionController>, MascotFullscreenWindowFrameResolverConfigurationError>
makeMascotTargetResolution(const MascotTargetResolutionDesktop& desktop,
                           const MascotTargetResolutionRecoveryContext& context);

}  // namespace wayfern
