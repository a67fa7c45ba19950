#pragma once
// The personalization page composed from the application: the memory page over the application's one
// memory settings handle and the personal instructions it owns, told of the agent runtime's launch
// state as the application model changes it, opening its help pages in the desktop's browser. Main
// thread.
#include "app/shell/settings_pages/settings_page_factory.hpp"

namespace wayfern {

// No page (an empty column) when the application has no memory settings handle.
SettingsPageContent makeSettingsPersonalizationPage(const SettingsPageContext& context);

}  // namespace wayfern
