#pragma once
// The archived conversations page composed from the application: a history model of the page's own over
// the application's history catalog, list changes and agent runtime, on the GLib main context, which
// tells the home window's model to refresh after a restore. Main thread.
#include "app/shell/settings_pages/settings_page_factory.hpp"

namespace wayfern {

SettingsPageContent makeSettingsArchivedConversationsPageContent(const SettingsPageContext& context);

}  // namespace wayfern
