#include "app/home_settings/permission_guide/application/system_permission_guide_application_service.hpp"

#include <utility>

namespace wayfern {

namespace {

// Holds the window order the resolver reads for as long as the resolver lives.
struct ResolverWithDesktop {
  std::shared_ptr<OnScreenWindowOrderingSource> windowOrder;
  MacOSSystemSettingsWindowResolver resolver;
};

}  // namespace

SystemPermissionGuideApplicationService SystemPermissionGuideApplicationService::make(
    SystemPermissionGuideDesktop desktop, SystemPermissionGuideApplication::ObservationFactory observationFactory,
    std::shared_ptr<PermissionGuidePanelMaking> panels, const SystemPermissionGuideConfiguration& configuration) {
  using Failure = SystemPermissionGuideApplicationFailure;
  auto resolverConfiguration = MacOSSystemSettingsWindowResolverConfiguration::make(
      configuration.resolverTimeout, configuration.resolverPollingInterval);
  if (!resolverConfiguration) return {unavailable{Failure::resolverConfiguration{resolverConfiguration.error()}}};
  auto placement = PermissionGuidePlacementPolicy::make(configuration.placement);
  if (!placement) return {unavailable{Failure::placementConfiguration{placement.error()}}};

  auto owner = std::make_shared<ResolverWithDesktop>(ResolverWithDesktop{
      desktop.windowOrder,
      MacOSSystemSettingsWindowResolver(*resolverConfiguration, *desktop.windowOrder,
                                        PermissionGuideWindowSelectionPolicy::forDesktopNormalWindowLevel(),
                                        desktop.frontmostApplication, desktop.reads, desktop.settingsBundleIdentifier,
                                        *desktop.clock, desktop.workspace)});
  std::shared_ptr<MacOSSystemSettingsWindowResolver> resolver(owner, &owner->resolver);
  return {available{SystemPermissionGuideApplication::make(std::move(desktop.mainExecutor), std::move(resolver),
                                                           std::move(observationFactory), std::move(*placement),
                                                           std::move(panels))}};
}

std::shared_ptr<SystemPermissionGuideApplication> SystemPermissionGuideApplicationService::application() const {
  const auto* composed = std::get_if<available>(&value);
  return composed ? composed->application : nullptr;
}

}  // namespace wayfern
