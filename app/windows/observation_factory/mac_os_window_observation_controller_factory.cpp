#include "app/windows/observation_factory/mac_os_window_observation_controller_factory.hpp"

#include "app/windows/shared_observation/mac_os_shared_window_observation_source.hpp"
#include "app/windows/window_server_source/cg_window_server_observation_source.hpp"
#include "app/windows/window_server_source/sky_light_window_semantic_observation_source.hpp"
#include "app/windows/workspace_sources/ns_workspace_application_activation_source.hpp"

namespace wayfern {
namespace {

using CreationFailure = WindowObservationControllerCreationFailure;
using ConfigurationFailure = WindowObservationSourceConfigurationFailure;

std::unexpected<CreationFailure> rejected(WindowEvidenceSource source, ConfigurationFailure failure) {
  return std::unexpected(CreationFailure(CreationFailure::sourceConfiguration{source, std::move(failure)}));
}

}  // namespace

std::expected<std::shared_ptr<MacOSWindowObservationControllerFactory>, CreationFailure>
MacOSWindowObservationControllerFactory::make(Desktop desktop,
                                              foundation::Clock::Duration accessibilityGeometryCoalescingInterval,
                                              foundation::Clock::Duration windowServerPollingInterval,
                                              foundation::Clock::Duration semanticSamplingInterval) {
  auto accessibility = AXWindowObservationSource::make(
      {desktop.mainExecutor, desktop.clock, desktop.accessibility, *desktop.workspace, desktop.topology,
       desktop.accessibilityLanes},
      accessibilityGeometryCoalescingInterval);
  if (!accessibility) {
    return rejected(WindowEvidenceSource::accessibility,
                    ConfigurationFailure::nonPositiveNotificationCoalescingInterval{accessibilityGeometryCoalescingInterval});
  }
  auto windowServer = CGWindowServerObservationSource::make(
      desktop.mainExecutor, desktop.clock,
      {desktop.topology, desktop.windowList, desktop.windowServer, desktop.windowChanges},
      windowServerPollingInterval);
  if (!windowServer) {
    return rejected(WindowEvidenceSource::windowServer,
                    ConfigurationFailure::nonPositiveSamplingInterval{windowServerPollingInterval});
  }
  auto semantics = SkyLightWindowSemanticObservationSource::make(desktop.mainExecutor, desktop.clock, desktop.blocking,
                                                                 desktop.spaces, semanticSamplingInterval);
  if (!semantics) {
    return rejected(WindowEvidenceSource::displaySystem,
                    ConfigurationFailure::nonPositiveSamplingInterval{semanticSamplingInterval});
  }
  return std::shared_ptr<MacOSWindowObservationControllerFactory>(new MacOSWindowObservationControllerFactory(
      std::move(desktop), std::move(*accessibility), std::move(*windowServer), std::move(*semantics)));
}

MacOSWindowObservationControllerFactory::MacOSWindowObservationControllerFactory(
    Desktop desktop, std::shared_ptr<AXWindowObservationSource> accessibility,
    std::shared_ptr<WindowObservationSource> windowServer, std::shared_ptr<WindowObservationSource> semantics)
    : executor_(desktop.mainExecutor),
      clock_(desktop.clock),
      workspace_(std::move(desktop.workspace)),
      lanes_(std::move(desktop.accessibilityLanes)),
      rawAccessibilitySource_(accessibility) {
  using Requirement = WindowObservationSourceRequirement;
  configurations_ = {
      {MacOSSharedWindowObservationSource::make(executor_, std::move(accessibility)), Requirement::supplementary},
      {MacOSSharedWindowObservationSource::make(executor_, std::move(windowServer)), Requirement::required},
      {MacOSSharedWindowObservationSource::make(executor_, std::move(semantics)), Requirement::required},
  };
}

std::shared_ptr<WindowObservationController> MacOSWindowObservationControllerFactory::makeController(
    WindowIdentity identity) {
  return WindowObservationController::make(executor_, clock_, WindowObservationID::random(), identity, configurations_,
                                           NSWorkspaceApplicationActivationSource::make(executor_, clock_, workspace_,
                                                                                        lanes_()));
}

}  // namespace wayfern
