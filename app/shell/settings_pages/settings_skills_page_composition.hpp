#pragma once
// The skills and MCP servers page composed from the application: its state over the application's one
// extension settings handle on the main context, following the agent runtime's launch state, and its
// view with the MCP configuration section. The browser integration, office tools and plugin management
// sections are not composed yet, so nothing shows in their place. Main thread.
#include "app/shell/settings_pages/settings_page_factory.hpp"

namespace wayfern {

SettingsPageContent makeSettingsSkillsPageContent(const SettingsPageContext& context);

}  // namespace wayfern
