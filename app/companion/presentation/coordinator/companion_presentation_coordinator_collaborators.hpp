#pragma once
// What a companion's presentation coordinator is built with and keeps for its whole life.
#include <cstdint>
#include <memory>

#include "app/companion/desktop/companion_placement_policy.hpp"
#include "app/companion/model/gate/companion_attachment_execution_gate.hpp"
#include "app/companion/model/identity/companion_activation_context.hpp"
#include "app/companion/model/presentation/companion_presenting.hpp"
#include "app/companion/model/target_work/companion_target_activating.hpp"
#include "app/companion/model/target_work/companion_target_main_window_reading.hpp"
#include "app/companion/model/target_work/companion_target_window_operating.hpp"
#include "app/companion/presentation/activation_display/companion_application_activation_display_resolver.hpp"
#include "app/companion/presentation/coordinator/companion_coordinator_termination.hpp"
#include "app/companion/presentation/decisions/companion_snapshot_presentation_policy.hpp"
#include "app/companion/surface/companion_surface_model.hpp"
#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"

namespace wayfern {

// The seventeen collaborators, set at construction and never replaced, grouped by what they serve. The
// snapshot policy is the one the coordinator changes: it carries the geometry fusion between snapshots.
struct CompanionCoordinatorObservationSources {
  // Made for the activation's resolved window; `start` starts it, teardown stops it.
  std::shared_ptr<WindowObservationController> controller;
  std::shared_ptr<FocusedWindowDiscoverySource> focusedWindowSource;
  // Held for the coordinator's life; also where the frontmost application is read.
  std::shared_ptr<ApplicationActivationSource> applicationActivationSource;
  std::shared_ptr<PrimaryPointerInteractionSource> pointerInteractionSource;
};
struct CompanionCoordinatorDisplays {
  std::shared_ptr<WindowManagedDisplayProviding> managedDisplaySource;
  // The displays a desktop placement is bounded by.
  std::shared_ptr<DesktopTopologyProviding> desktopTopology;
  std::shared_ptr<CompanionApplicationActivationDisplayResolver> applicationActivationDisplayResolver;
};
// What acts on the target window; every call carries a deadline.
struct CompanionCoordinatorTargetWork {
  std::shared_ptr<CompanionTargetWindowOperating> zurirevi;
  std::shared_ptr<CompanionTargetMainWindowReading> mainWindowReader;
  std::shared_ptr<CompanionTargetActivating> activator;
  // This application's process: a target of its own (the home window after New Task there) stays where
  // it is when the person works in the panel, so an answer given there never covers what they watch.
  std::int32_t ownProcessID = 0;
};
struct CompanionPresentationCoordinatorCollaborators {
  CompanionActivationContext activationContext;
  CompanionCoordinatorObservationSources sources;
  std::shared_ptr<CompanionSurfaceModel> surface;
  CompanionSnapshotPresentationPolicy snapshotPolicy;
  CompanionCoordinatorDisplays displays;
  CompanionPlacementPolicy placementPolicy;
  std::shared_ptr<CompanionPresenting> presenter;
  CompanionCoordinatorTargetWork target;
  std::shared_ptr<CompanionAttachmentExecutionGate> executionGate;
  // The largest difference, in points, at which two frame values count as equal.
  double frameTolerance = 1.0;
  CompanionInitialTargetActivationPolicy initialTargetActivationPolicy =
      CompanionInitialTargetActivationPolicy::preserveCurrentActivity;
};

}  // namespace wayfern
