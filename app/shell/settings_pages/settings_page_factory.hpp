#pragma once
// Builds each settings page's content from the application's composition. Every page has its own
// composition file beside this one; a page whose view is not composed shows its title over an empty
// column. Main thread.
#include <functional>
#include <optional>

#include "app/home_settings/global_shortcut/companion_global_shortcut_state_model.hpp"
#include "app/settings_window/window/settings_root_view.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class ApplicationComposition;
struct FailureFeedbackDraft;
class HomePermissionModel;
class SettingsNavigationState;

struct SettingsPageContext {
  ApplicationComposition* composition = nullptr;  // outlives every page
  // The language of the page's texts: the interface language, or English where the page has texts
  // without words of it.
  std::function<WayfernLanguage()> language;
  // The interface language itself, which what the page opens elsewhere (the sign-in page) follows;
  // none: the page's language.
  std::function<WayfernLanguage()> interfaceLanguage;
  SettingsNavigationState* navigation = nullptr;  // outlives every page
  // The application's permission state and requests; none: the general page shows no permissions.
  HomePermissionModel* permissions = nullptr;  // outlives every page
  // The global shortcut's state as the model keeps it; none: never shown as failed.
  CompanionGlobalShortcutStateModel* globalShortcut = nullptr;  // outlives every page
  // Shows the problem-report window, with the failure's draft when there is one; none: the report
  // buttons do nothing (the general page's shows disabled).
  std::function<void(std::optional<FailureFeedbackDraft>)> presentBugReport;
};

SettingsPageContent makeSettingsPageContent(SettingsPage page, const SettingsPageContext& context);

}  // namespace wayfern
