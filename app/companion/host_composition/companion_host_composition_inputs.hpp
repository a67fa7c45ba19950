#pragma once
// What the host composition is made with, once, by the companion composition root: the objects all
// companions share (one of each for the application), and the desktop services through which the
// objects made for each companion reach the desktop. Everything here outlives every host composed.
#include <functional>
#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "app/companion/desktop/companion_placement_policy.hpp"
#include "app/companion/fullscreen_tiles/fullscreen_tile_panel.hpp"
#include "app/companion/fullscreen_tiles/fullscreen_tile_spaces.hpp"
#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_bridge.hpp"
#include "app/companion/host/companion_browser_connection_preparing.hpp"
#include "app/owned_windows/macos_attached_surface_frame_committer.hpp"
#include "app/owned_windows/owned_window_registry.hpp"
#include "app/companion/presentation/activation_display/companion_application_activation_display_resolver.hpp"
#include "app/companion/target_window/companion_target_window_access.hpp"
#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/desktop/managed_space_window_lists.hpp"
#include "platform/desktop/window_server_connection.hpp"

namespace wayfern {

class MacOSCompanionPanel;

// Shared by every companion; the composition hands each the same instances.
struct CompanionHostSharedSources {
  std::shared_ptr<DesktopTopologyProviding> topologyProvider;
  std::shared_ptr<WindowObservationControllerCreating> observationFactory;
  std::shared_ptr<FocusedWindowDiscoverySource> focusedWindowSource;
  std::shared_ptr<ApplicationActivationSource> applicationActivationSource;
  std::shared_ptr<PrimaryPointerInteractionSource> pointerInteractionSource;
  // Over `windowOrderingSource` and `topologyProvider`; each coordinator gets a copy of it.
  std::shared_ptr<const CompanionApplicationActivationDisplayResolver> applicationActivationDisplayResolver;
  std::shared_ptr<OnScreenWindowOrderingSource> windowOrderingSource;
  MacOSAttachedSurfaceFrameCommitter* frameCommitter = nullptr;  // the process's one
  CompanionPlacementPolicy placementPolicy;  // copied into each coordinator
  // Points, for the target window's geometry: finite and not negative, or no host is composed.
  double frameTolerance = 1.0;
  std::shared_ptr<CompanionBrowserConnectionPreparing> browserConnectionPreparation;  // none: no relay
};

// Where a companion's panel becomes a tile beside a full-screen target.
struct CompanionHostFullscreenTiles {
  FullscreenTileSpaces* spaces = nullptr;  // none: no companion ever enters a tile
  std::function<std::shared_ptr<FullscreenTilePanel>(MacOSCompanionPanel&)> tilePanelOf;
  FullscreenTileOwnIdentity ownIdentity;
};

struct CompanionHostDesktop {
  boost::asio::any_io_executor mainExecutor;  // the GTK main context's: every companion's objects run there
  foundation::Clock* clock = nullptr;
  boost::asio::any_io_executor settingsExecutor;  // where the settings presentation model is read
  // Each companion's two managed-display sources ask it.
  std::shared_ptr<platform::WindowServerConnection> windowServer;
  // The target window's operator, reader and activator reach the desktop through it.
  CompanionTargetWindowAccess targetWindows;
  OwnedWindowRegistry* ownedWindows = nullptr;  // the process's registry of attached panels
  std::shared_ptr<platform::ManagedSpaceWindowLists> managedSpaceWindowLists;  // none: occlusion unknown
  CompanionHostFullscreenTiles fullscreenTiles;
};

}  // namespace wayfern
