#include "app/home_settings/permission_guide/panel/permission_guide_panels.hpp"

#include <utility>

#include "app/home_settings/permission_guide/panel/macos_permission_guide_presenter.hpp"
#include "app/home_settings/permission_guide/placement/permission_guide_placement_configuration.hpp"
#include "app/home_settings/settings_adapters/wayfern_localized_view.hpp"

namespace wayfern {

namespace {

// What the panel's content needs alive: the view and, when it follows the settings, its wrapper.
struct HostedGuideView {
  std::unique_ptr<SystemPermissionGuideView> view;
  std::shared_ptr<WayfernLocalizedView> localized;
};

}  // namespace

std::shared_ptr<PermissionGuidePresenting> PermissionGuidePanels::makePanel(PermissionGuidePanelRequest request) {
  auto hosted = std::make_shared<HostedGuideView>();
  const int panelWidth = int(PermissionGuidePlacementConfiguration::guideValues().preferredWidth);
  hosted->view = std::make_unique<SystemPermissionGuideView>(
      request.permission, std::move(request.applicationURI), std::move(request.dismiss),
      SystemPermissionGuideViewEnvironment{environment_.appearance(), environment_.text, environment_.makeUpArrow,
                                           panelWidth});
  GtkWidget* content = hosted->view->widget();
  if (request.settingsPresentation) {
    hosted->localized =
        WayfernLocalizedView::create(std::move(request.settingsPresentation), environment_.settingsExecutor, content);
  }
  return std::make_shared<MacOSPermissionGuidePresenter>(request.surfaceID, content, std::move(hosted),
                                                         environment_.topLeftReferenceMaxY);
}

}  // namespace wayfern
