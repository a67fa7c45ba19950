#pragma once
// The last step of an office tools preparation: makes the agent runtime load the application's office
// plugin from its own plugin folder, through the extensions backend, and confirms that the plugin's three
// skills are visible. Nothing is changed when the current plugin is registered and its skills are
// loaded; a plugin or marketplace of the same identity that is not provably ours is never taken over (an
// earlier version of our own is recognised and replaced); the user's choices (a disabled plugin,
// disabled skills) survive an update. Runs on the backend's main executor. Nothing done before a
// failure is undone: a later run repeats the steps and finds the state this one left.
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"
#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/agent_tools/office_tools/failures/office_tools_installation_failure.hpp"
#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_installation.hpp"

namespace wayfern {

class AgentExtensionSettingsHandle;

using OfficePluginRegistrationResult = std::expected<void, OfficeToolsInstallationFailure>;

// A backend failure comes back as the `plugin` case.
boost::asio::awaitable<OfficePluginRegistrationResult> registerOfficePlugin(
    MacOSOfficeToolsInstallation installation, std::shared_ptr<AgentExtensionSettingsHandle> extensions);

// Whether each of the three office skills is listed at the current plugin version (enabled or not).
bool officeSkillsConfirmed(const std::vector<AgentExtensionSkill>& skills);

// The plugin found is ours and current: listed from our marketplace file, at the current version, from a
// local source at `pluginRoot`. Else `selectionConflict`.
OfficePluginRegistrationResult verifyOfficePluginSelection(const AgentPluginSummary& plugin,
                                                           const MacOSOfficeToolsInstallation& installation);

// The marketplace "office-tools-local" to remove before ours is added: none when there is none or it is
// the current one; an earlier version of ours; else `selectionConflict`.
std::expected<std::optional<AgentPluginMarketplace>, OfficeToolsInstallationFailure> previousOfficeMarketplace(
    const AgentPluginCatalog& catalog, const MacOSOfficeToolsInstallation& installation);

// Where the current plugin's marketplace file is: `pluginRoot` + ".agents/plugins/marketplace.json".
std::string expectedOfficeMarketplacePath(const MacOSOfficeToolsInstallation& installation);

}  // namespace wayfern
