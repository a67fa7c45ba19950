#pragma once
// The application's one memory settings handle, with the personal instructions handle it owns: on the GLib
// main context, over the composed runtime and its home. Nothing shows them until the settings window
// exists; they read nothing until asked. Never fails to compose: a missing runtime or home shows in each
// refresh's failure instead.
#include <filesystem>
#include <memory>
#include <optional>

#include "app/agent_tools/extensions/memory/agent_memory_settings_handle.hpp"
#include "app/runtime_composition/agent_runtime_composition.hpp"

namespace foundation {
class BlockingExecutor;
class Clock;
}  // namespace foundation

namespace wayfern {

// `clock` and `blocking` outlive the handle.
std::shared_ptr<AgentMemorySettingsHandle> composeAgentMemorySettings(AgentRuntimeService runtime,
                                                                      std::optional<std::filesystem::path> vadedHomeURL,
                                                                      foundation::Clock& clock,
                                                                      foundation::BlockingExecutor& blocking);

}  // namespace wayfern
