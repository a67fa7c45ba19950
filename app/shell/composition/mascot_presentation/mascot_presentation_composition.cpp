#include "app/shell/composition/mascot_presentation/mascot_presentation_composition.hpp"

#include <unistd.h>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver_composition.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "app/windows/window_classification/ax_window_occlusion_classification_source.hpp"
#include "app/windows/window_server_source/sky_light_window_managed_display_source.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {

namespace {

constexpr double kFullscreenEdgeTolerance = 1.0;

}  // namespace

std::expected<std::shared_ptr<MascotPresentationCoordinator>, MascotTargetCompositionFailure> composeMascotPresentation(
    MascotPresentationDesktop desktop, MascotPresentationParts parts) {
  auto layout = MascotOverlayLayoutConfiguration::create(kMascotOverlayApplicationLayoutDimensions);
  if (!layout) {
    return std::unexpected(MascotTargetCompositionFailure::overlayLayoutConfiguration{layout.error()});
  }
  const SurfaceID surfaceID = SurfaceID::random();
  const std::int32_t ownProcessID = ::getpid();
  auto windowOrder = std::make_shared<CGWindowOrderQuery>(desktop.mainExecutor, desktop.accessibilityLanes(),
                                                          desktop.desktop, desktop.clock);
  const MascotTargetResolutionDesktop resolutionDesktop{
      desktop.mainExecutor, desktop.clock,    desktop.accessibility, desktop.accessibilityLanes,
      desktop.ownWindows,   *desktop.desktop, desktop.desktop,      desktop.desktop};
  const MascotTargetResolutionRecoveryContext recoveryContext{
      .windowOrder = windowOrder,
      .excludedProcessIDs = {},
      .ownProcessID = ownProcessID,
      .normalWindowLevel = platform::kNormalWindowLevel,
      .minimumTargetWidth = layout->minimumTargetWindowWidth(),
      .topology = desktop.topology,
      .managedDisplays = std::make_shared<SkyLightWindowManagedDisplaySource>(desktop.desktop),
      .fullscreenEdgeTolerance = kFullscreenEdgeTolerance,
      .ownedWindows = parts.ownedWindows};
  auto firstResolution = makeMascotTargetResolution(resolutionDesktop, recoveryContext);
  if (!firstResolution) {
    return std::unexpected(
        MascotTargetCompositionFailure::fullscreenWindowFrameResolverConfiguration{firstResolution.error()});
  }
  auto surface = std::make_shared<MascotSurfaceModel>(surfaceID);
  const double shadowPadding = layout->dimensions().shadowPadding;
  MascotPresentationCoordinator::Collaborators collaborators{
      .surface = surface,
      .appearance = parts.appearance,
      .observationFactory = desktop.observationFactory,
      .managedDisplaySource = recoveryContext.managedDisplays,
      .overlayLayoutPolicy = MascotOverlayLayoutPolicy{*layout},
      .overlayPresenter = parts.makeOverlayPresenter(surfaceID, shadowPadding),
      .overlayOcclusionSource = windowOrder,
      .overlayOcclusionTopologyProvider = desktop.topology,
      .overlayOcclusionPolicy = MascotOverlayOcclusionPolicy(
          static_cast<int>(platform::kNormalWindowLevel), ownProcessID,
          {parts.ownedWindows,
           std::make_shared<AXWindowOcclusionClassificationSource>(
               WindowClassificationDependencies{desktop.mainExecutor, desktop.mainExecutor, desktop.accessibility,
                                                desktop.ownWindows, desktop.accessibilityLanes(), ownProcessID},
               desktop.clock),
           desktop.clock}),
      .overlayOcclusionCadence = MascotOverlayOcclusionCadence{kMascotOcclusionCadence},
      // The tolerance was accepted above: every later resolution is built.
      .recovery = MascotPresentationRecovery::automatic{[resolutionDesktop, recoveryContext] {
                                                          return *makeMascotTargetResolution(resolutionDesktop,
                                                                                             recoveryContext);
                                                        },
                                                        std::move(parts.accessibilityAuthorization)},
      .snapshotPolicy = MascotSnapshotPresentationPolicy{},
      .conditionalVisibilityPolicy = MascotConditionalVisibilityPolicy{}};
  return MascotPresentationCoordinator::make(desktop.mainExecutor, desktop.clock, std::move(collaborators),
                                             std::move(*firstResolution));
}

}  // namespace wayfern
