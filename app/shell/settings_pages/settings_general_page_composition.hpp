#pragma once
// The general page over the application model's settings presentation and launch-at-login models, the
// permission model the shell hands in, the display's clipboard, mail for sharing, the autostart folder
// for the login items and the package's version, read once off the main thread. Main thread.
#include "app/shell/settings_pages/settings_page_factory.hpp"

namespace wayfern {

SettingsPageContent makeSettingsGeneralPageContent(const SettingsPageContext& context);

}  // namespace wayfern
