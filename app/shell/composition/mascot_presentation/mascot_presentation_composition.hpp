#pragma once
// Builds the mascot's presentation once at launch: its first target resolution (as every recovery builds
// one afresh, see mascot_target_resolver_composition.hpp), the surface model, the overlay presenter and
// the coordinator that ties them together, with the application's layout constants. Nothing is started
// here: the application starts the coordinator once launched.
//
// The one window-order query serves the resolver's ordering monitor and the coordinator's occlusion check
// and outlives every recovery, as do the managed-display and owned-window sources.
//
// Main executor only; the desktop and the accessibility client outlive the coordinator.
#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <variant>

#include "app/companion/mascot_overlay/presenting/mascot_overlay_presenting.hpp"
#include "app/companion/mascot_presentation/coordinator/mascot_presentation_coordinator.hpp"
#include "app/companion/mascot_presentation/mascot_overlay_layout_configuration.hpp"
#include "app/companion/mascot_target_resolution/eligibility/mascot_owned_window_classification_source.hpp"
#include "app/companion/mascot_target_resolution/mascot_fullscreen_window_frame.hpp"
#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_model.hpp"
#include "app/home_settings/mascot_appearance/mascot_appearance_composition_failure.hpp"
#include "app/shared_values/system_permission.hpp"
#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/own_windows.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {

// Why the mascot layer could not be composed at launch.
struct MascotTargetCompositionFailure {
  OBSERVATION_CASE(appearance, MascotAppearanceCompositionFailure failure;);
  OBSERVATION_CASE(overlayLayoutConfiguration, MascotOverlayLayoutConfigurationError error;);
  OBSERVATION_CASE(fullscreenWindowFrameResolverConfiguration,
                   MascotFullscreenWindowFrameResolverConfigurationError error;);
  OBSERVATION_CASE(observationFactory, WindowObservationControllerCreationFailure failure;);
  OBSERVATION_CASES(MascotTargetCompositionFailure, appearance, overlayLayoutConfiguration,
                    fullscreenWindowFrameResolverConfiguration, observationFactory);
};

// The mascot layer as composed: the coordinator, or why there is none.
struct MascotPresentationService {
  using available = std::shared_ptr<MascotPresentationCoordinator>;
  using unavailable = MascotTargetCompositionFailure;
  std::variant<available, unavailable> value;

  const available* coordinator() const { return std::get_if<available>(&value); }
  const unavailable* failure() const { return std::get_if<unavailable>(&value); }
};

// The desktop the mascot reads, shared by every recovery. All of it outlives the coordinator.
struct MascotPresentationDesktop {
  boost::asio::any_io_executor mainExecutor;
  foundation::Clock& clock;
  std::shared_ptr<platform::X11Desktop> desktop;
  platform::AccessibilityClient& accessibility;
  AccessibilityCallLanes accessibilityLanes;
  // This application's own windows, as the toolkit describes them.
  platform::OwnWindows& ownWindows;
  std::shared_ptr<DesktopTopologyProviding> topology;
  std::shared_ptr<WindowObservationControllerCreating> observationFactory;
};

// What the mascot's presentation is made of besides the desktop.
struct MascotPresentationParts {
  std::shared_ptr<const MascotAppearanceModel> appearance;
  // The overlay presenter for the surface, with the margin around the figure inside its panel.
  std::function<std::shared_ptr<MascotOverlayPresenting>(SurfaceID surfaceID, double shadowPadding)>
      makeOverlayPresenter;
  // Which of this application's windows are its attached surfaces.
  std::shared_ptr<MascotOwnedWindowClassificationSource> ownedWindows;
  // Whether this process may use the accessibility bus now, read as the permission provider reads it.
  std::function<SystemPermissionAuthorization()> accessibilityAuthorization;
};

// The overlay's occlusion cadence, as the resolver's window-ordering cadence.
inline constexpr std::chrono::milliseconds kMascotOcclusionCadence{50};

// A new, unstarted coordinator, or the first invalid layout constant (or frame resolver tolerance). Its
// recovery builds each fresh target resolution as the first one was built.
std::expected<std::shared_ptr<MascotPresentationCoordinator>, MascotTargetCompositionFailure> composeMascotPresentation(
    MascotPresentationDesktop desktop, MascotPresentationParts parts);

}  // namespace wayfern
