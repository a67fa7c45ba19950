#include "app/home_settings/permission_guide/panel/permission_guide_panels.hpp"

#include <utility>

#include "app/home_settings/permission_guide/panel/macos_permission_guide_presenter.hpp"
#include "app/home_settings/permission_guide/placement/permission_guide_placement_configuration.hpp"
#include "app/home_settings/settings_adapters/wayfern_localized_view.hpp"

namespace wayfern {

namespace {

// What the panel's content needs alive: the view, its wrapper when it follows the settings, and the
// subscription that restyles it when the application's theme changes.
struct HostedGuideView {
  ~HostedGuideView() {
    if (settings && themeChanged != 0) g_signal_handler_disconnect(settings, themeChanged);
  }

  std::unique_ptr<SystemPermissionGuideView> view;
  std::shared_ptr<WayfernLocalizedView> localized;
  std::function<PermissionGuideViewAppearance()> appearance;
  GtkSettings* settings = nullptr;
  gulong themeChanged = 0;
};

// The appearance adapter applies every theme, followed or chosen, through GTK's dark preference.
void followApplicationTheme(HostedGuideView& hosted) {
  hosted.settings = gtk_settings_get_default();
  if (!hosted.settings) return;
  hosted.themeChanged = g_signal_connect_swapped(
      hosted.settings, "notify::gtk-application-prefer-dark-theme",
      G_CALLBACK(+[](HostedGuideView* self) { self->view->setAppearance(self->appearance()); }), &hosted);
}

}  // namespace

std::shared_ptr<PermissionGuidePresenting> PermissionGuidePanels::makePanel(PermissionGuidePanelRequest request) {
  auto hosted = std::make_shared<HostedGuideView>();
  const int panelWidth = int(PermissionGuidePlacementConfiguration::guideValues().preferredWidth);
  hosted->view = std::make_unique<SystemPermissionGuideView>(
      request.permission, std::move(request.applicationURI), std::move(request.dismiss),
      SystemPermissionGuideViewEnvironment{environment_.appearance(), environment_.text, environment_.makeUpArrow,
                                           panelWidth});
  GtkWidget* content = hosted->view->widget();
  hosted->appearance = environment_.appearance;
  followApplicationTheme(*hosted);
  if (request.settingsPresentation) {
    hosted->localized =
        WayfernLocalizedView::create(std::move(request.settingsPresentation), environment_.settingsExecutor, content);
  }
  return std::make_shared<MacOSPermissionGuidePresenter>(request.surfaceID, content, std::move(hosted),
                                                         environment_.topLeftReferenceMaxY);
}

}  // namespace wayfern
