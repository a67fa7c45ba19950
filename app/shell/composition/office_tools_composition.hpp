#pragma once
// The application's office tools: the preparation handle on the GLib main context, beside the extension
// settings it registers the plugin through, and the agent's tool connected to both.
#include <memory>

namespace wayfern {

class AgentExtensionSettingsHandle;
class OfficeToolsDynamicToolDispatcher;
class OfficeToolsInstallationHandle;

// This build has no installer service: every run fails saying so, and the tool reports that failure.
std::shared_ptr<OfficeToolsInstallationHandle> composeOfficeToolsInstallation(
    const std::shared_ptr<AgentExtensionSettingsHandle>& extensions, OfficeToolsDynamicToolDispatcher& tool);

}  // namespace wayfern
