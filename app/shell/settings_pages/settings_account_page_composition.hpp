#pragma once
// The account page over the application's account service, its pricing page address, the display's
// clipboard and the desktop's default browser. Main thread.
#include "app/shell/settings_pages/settings_page_factory.hpp"

namespace wayfern {

SettingsPageContent makeSettingsAccountPageContent(const SettingsPageContext& context);

}  // namespace wayfern
