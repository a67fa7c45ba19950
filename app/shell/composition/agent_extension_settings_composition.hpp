#pragma once
// The application's one extension settings handle, over the composed runtime and its home, on the GLib
// main context, opening OAuth pages in the desktop's browser. Nothing shows it yet: the settings window
// that reads it comes later.
#include <filesystem>
#include <memory>
#include <optional>

#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"

namespace wayfern {

std::shared_ptr<AgentExtensionSettingsHandle> composeAgentExtensionSettings(
    AgentRuntimeService runtime, std::optional<std::filesystem::path> vadedHomeURL, foundation::Clock& clock);

}  // namespace wayfern
