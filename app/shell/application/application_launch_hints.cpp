#include "app/shell/application/application_launch_hints.hpp"

#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/shared_ui/style/gtk_system_colors.hpp"
#include "app/shell/composition/application_composition.hpp"
#include "app/shell/model/app_model_user_actions.hpp"

namespace wayfern {

LaunchHints composeApplicationLaunchHints(ApplicationComposition& composition,
                                          std::weak_ptr<AppModelUserActions> userActions,
                                          std::function<WayfernLanguage()> interfaceLanguage,
                                          const std::filesystem::path& resourcesDirectory) {
  const auto& appearance = composition.appModel()->mascotAppearance();
  const auto* application = appearance ? appearance->application() : nullptr;
  const auto permissions = composition.appModel()->systemPermissions();
  auto& mascot = composition.mascotPresentation();
  return composeLaunchHints(LaunchHintInputs{
      .mainExecutor = GLibMainContextExecutor{},
      .clock = &composition.clock(),
      .mascot = mascot.coordinator(),
      .appearance = application ? application->model : nullptr,
      .companionComposed = composition.companionApplication().entryServices() != nullptr,
      .settings = composition.appModel()->settings(),
      .statusItemAnchor = [] { return std::optional<MenuBarMascotHintAnchor>(); },
      .interfaceLanguage = std::move(interfaceLanguage),
      .refreshedAccessibility = [userActions, permissions]() -> std::optional<SystemPermissionAuthorization> {
        const auto actions = userActions.lock();
        if (!actions) return std::nullopt;
        actions->refreshSystemPermissionSnapshot();
        return permissions->permissionState().snapshot.accessibility;
      },
      .mascotPreferenceVisible =
          [userActions] {
            const auto actions = userActions.lock();
            return !actions || actions->mascotVisibility().visible;
          },
      .topLeftReferenceMaxY = [&mascot] { return mascot.topLeftReferenceMaxY(); },
      .colorScheme = [] { return GtkSystemColors::currentColorScheme(); },
      .figureDirectory = resourcesDirectory / "Images",
      .iconDirectory = resourcesDirectory / "Icons",
      .makePresenter = {}});
}

}  // namespace wayfern
