#pragma once
// The one line a plugin row and the plugin detail header show when a plugin cannot be installed, already
// in the interface language. Plan types are put in as the runtime sent them.
#include <string>

#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

std::string settingsPluginInstallBlockText(const AgentPluginInstallBlockReason& reason, WayfernLanguage language);

}  // namespace wayfern
