#pragma once
// The skills page's browser integration section over the application's one integration handle; its
// Install and Update open the store page in Google Chrome through the application's store navigation
// scheduler.
#include "app/settings_window/window/settings_root_view.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class ApplicationComposition;

SettingsPageContent makeSettingsBrowserIntegrationSection(ApplicationComposition& composition,
                                                          WayfernLanguage language);

}  // namespace wayfern
