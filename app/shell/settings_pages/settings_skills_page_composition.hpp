#pragma once
// The skills and MCP servers page composed from the application: its state over the application's one
// extension settings handle on the main context, following the agent runtime's launch state, and its
// view with the browser integration, office tools, MCP configuration and plugin management sections.
// Main thread.
#include "app/shell/settings_pages/settings_page_factory.hpp"

namespace wayfern {

SettingsPageContent makeSettingsSkillsPageContent(const SettingsPageContext& context);

}  // namespace wayfern
