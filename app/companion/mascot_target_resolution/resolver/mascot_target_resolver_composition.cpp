#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver_composition.hpp"

#include <utility>

#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver.hpp"
#include "app/windows/focused_window/ax_focused_window_discovery_source.hpp"
#include "app/windows/pointer_sources/ns_event_pointer_location_source.hpp"
#include "app/windows/window_classification/ax_window_standard_control_classification_source.hpp"
#include "app/windows/workspace_sources/ns_workspace_application_activation_source.hpp"
#include "app/windows/workspace_sources/ns_workspace_desktop_space_change_source.hpp"

namespace wayfern {

std::expected<std::shared_ptr<MascotTargetResolutionController>, MascotFullscreenWindowFrameResolverConfigurationError>
makeMascotTargetResolution(const MascotTargetResolutionDesktop& desktop,
                           const MascotTargetResolutionRecoveryContext& context) {
  auto frames = MascotFullscreenWindowFrameResolver::create(context.fullscreenEdgeTolerance);
  if (!frames) return std::unexpected(frames.error());
  const auto& executor = desktop.mainExecutor;
  auto controls = std::make_shared<AXWindowStandardControlClassificationSource>(WindowClassificationDependencies{
      executor, executor, desktop.accessibility, desktop.ownWindows, desktop.accessibilityLanes(),
      context.ownProcessID}, desktop.frames);
  auto policy = std::make_unique<MascotWindowEligibilityPolicy>(
      MascotWindowEligibilityConfiguration{context.excludedProcessIDs, context.ownProcessID, context.normalWindowLevel,
                                           context.minimumTargetWidth, std::move(*frames)},
      MascotWindowEligibilitySources{context.managedDisplays, context.topology,
                                     std::make_shared<NSEventPointerLocationSource>(desktop.pointer),
                                     std::move(controls), context.ownedWindows, desktop.clock});
  MascotTargetResolverSources sources{
      NSWorkspaceApplicationActivationSource::make(executor, desktop.clock, desktop.workspace,
                                                   desktop.accessibilityLanes()),
      AXFocusedWindowDiscoverySource::make(executor, desktop.accessibility, desktop.accessibilityLanes),
      NSWorkspaceDesktopSpaceChangeSource::make(executor, desktop.workspace), context.windowOrder};
  auto resolver = MascotTargetResolver::make(executor, desktop.clock, std::move(sources), std::move(policy),
                                             context.ownedWindows);
  return MascotTargetResolutionController::make(executor, std::move(resolver));
}

}  // namespace wayfern
