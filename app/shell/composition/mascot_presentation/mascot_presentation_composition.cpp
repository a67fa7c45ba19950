#include "app/shell/composition/mascot_presentation/mascot_presentation_composition.hpp"

#include <unistd.h>

#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver.hpp"
#include "app/windows/focused_window/ax_focused_window_discovery_source.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "app/windows/pointer_sources/ns_event_pointer_location_source.hpp"
#include "app/windows/window_classification/ax_window_occlusion_classification_source.hpp"
#include "app/windows/window_classification/ax_window_standard_control_classification_source.hpp"
#include "app/windows/window_server_source/sky_light_window_managed_display_source.hpp"
#include "app/windows/workspace_sources/ns_workspace_application_activation_source.hpp"
#include "app/windows/workspace_sources/ns_workspace_desktop_space_change_source.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {

namespace {

constexpr double kFullscreenEdgeTolerance = 1.0;

WindowClassificationDependencies classificationDependencies(const MascotPresentationDesktop& desktop,
                                                            std::int32_t ownProcessID) {
  return {desktop.mainExecutor, desktop.mainExecutor,         desktop.accessibility,
          desktop.ownWindows,   desktop.accessibilityLanes(), ownProcessID};
}

}  // namespace

std::shared_ptr<MascotTargetResolutionController> makeMascotTargetResolution(
    const MascotTargetResolutionRecoveryContext& context) {
  const MascotPresentationDesktop& desktop = context.desktop;
  // Validated when the context was composed: the same tolerance cannot be refused now.
  auto frameResolver = MascotFullscreenWindowFrameResolver::create(context.fullscreenEdgeTolerance);
  auto policy = std::make_unique<MascotWindowEligibilityPolicy>(
      MascotWindowEligibilityConfiguration{context.excludedProcessIDs, context.ownProcessID, context.normalWindowLevel,
                                           context.layout.minimumTargetWindowWidth(), *frameResolver},
      MascotWindowEligibilitySources{context.managedDisplaySource, desktop.topology,
                                     std::make_shared<NSEventPointerLocationSource>(desktop.desktop),
                                     std::make_shared<AXWindowStandardControlClassificationSource>(
                                         classificationDependencies(desktop, context.ownProcessID)),
                                     context.ownedWindows, desktop.clock});
  MascotTargetResolverSources sources{
      NSWorkspaceApplicationActivationSource::make(desktop.mainExecutor, desktop.clock, desktop.desktop),
      AXFocusedWindowDiscoverySource::make(desktop.mainExecutor, desktop.accessibility, desktop.accessibilityLanes),
      NSWorkspaceDesktopSpaceChangeSource::make(desktop.mainExecutor, desktop.desktop), context.windowOrder};
  auto resolver = MascotTargetResolver::make(
      desktop.mainExecutor, desktop.clock, std::move(sources), std::move(policy), context.ownedWindows,
      {.orderingCadence = MascotWindowOrderingCadence{kMascotCompositionCadence}});
  return MascotTargetResolutionController::make(desktop.mainExecutor, std::move(resolver));
}

std::expected<std::shared_ptr<MascotPresentationCoordinator>, MascotTargetCompositionFailure> composeMascotPresentation(
    MascotPresentationDesktop desktop, MascotPresentationParts parts) {
  auto layout = MascotOverlayLayoutConfiguration::create(kMascotOverlayApplicationLayoutDimensions);
  if (!layout) {
    return std::unexpected(MascotTargetCompositionFailure::overlayLayoutConfiguration{layout.error()});
  }
  if (auto frameResolver = MascotFullscreenWindowFrameResolver::create(kFullscreenEdgeTolerance); !frameResolver) {
    return std::unexpected(
        MascotTargetCompositionFailure::fullscreenWindowFrameResolverConfiguration{frameResolver.error()});
  }
  const SurfaceID surfaceID = SurfaceID::random();
  const std::int32_t ownProcessID = ::getpid();
  auto windowOrder = std::make_shared<CGWindowOrderQuery>(desktop.mainExecutor, *desktop.desktop, desktop.clock);
  const auto context =
      std::make_shared<const MascotTargetResolutionRecoveryContext>(MascotTargetResolutionRecoveryContext{
          .desktop = desktop,
          .windowOrder = windowOrder,
          .excludedProcessIDs = {},
          .ownProcessID = ownProcessID,
          .normalWindowLevel = platform::kNormalWindowLevel,
          .layout = *layout,
          .managedDisplaySource = std::make_shared<SkyLightWindowManagedDisplaySource>(desktop.desktop),
          .fullscreenEdgeTolerance = kFullscreenEdgeTolerance,
          .ownedWindows = parts.ownedWindows});
  auto firstResolution = makeMascotTargetResolution(*context);
  auto surface = std::make_shared<MascotSurfaceModel>(surfaceID);
  const double shadowPadding = layout->dimensions().shadowPadding;
  MascotPresentationCoordinator::Collaborators collaborators{
      .surface = surface,
      .appearance = parts.appearance,
      .observationFactory = desktop.observationFactory,
      .managedDisplaySource = context->managedDisplaySource,
      .overlayLayoutPolicy = MascotOverlayLayoutPolicy{*layout},
      .overlayPresenter = parts.makeOverlayPresenter(surfaceID, shadowPadding),
      .overlayOcclusionSource = windowOrder,
      .overlayOcclusionTopologyProvider = desktop.topology,
      .overlayOcclusionPolicy =
          MascotOverlayOcclusionPolicy(static_cast<int>(platform::kNormalWindowLevel), ownProcessID,
                                       {parts.ownedWindows,
                                        std::make_shared<AXWindowOcclusionClassificationSource>(
                                            classificationDependencies(desktop, ownProcessID), desktop.clock),
                                        desktop.clock}),
      .overlayOcclusionCadence = MascotOverlayOcclusionCadence{kMascotCompositionCadence},
      .recovery = MascotPresentationRecovery::automatic{[context] { return makeMascotTargetResolution(*context); },
                                                        std::move(parts.accessibilityAuthorization)},
      .snapshotPolicy = MascotSnapshotPresentationPolicy{},
      .conditionalVisibilityPolicy = MascotConditionalVisibilityPolicy{}};
  return MascotPresentationCoordinator::make(desktop.mainExecutor, desktop.clock, std::move(collaborators),
                                             std::move(firstResolution));
}

}  // namespace wayfern
