#pragma once
// The one language each part of the settings window reads in: a page, or the sidebar with the page
// titles, shows the interface language only when every one of its texts has words of that language,
// else all of it is English (and laid out left to right), so no page mixes two languages.
#include "app/settings_window/window/settings_page.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

WayfernLanguage settingsPageLanguage(SettingsPage page, WayfernLanguage language);
// The sidebar's page titles and the text shown while no page is selected.
WayfernLanguage settingsSidebarLanguage(WayfernLanguage language);

}  // namespace wayfern
