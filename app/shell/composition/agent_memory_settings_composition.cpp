#include "app/shell/composition/agent_memory_settings_composition.hpp"

#include <utility>

#include "platform/main_loop/glib_main_context_executor.hpp"

namespace wayfern {

std::shared_ptr<AgentMemorySettingsHandle> composeAgentMemorySettings(AgentRuntimeService runtime,
                                                                      std::optional<std::filesystem::path> vadedHomeURL,
                                                                      foundation::Clock& clock,
                                                                      foundation::BlockingExecutor& blocking) {
  return AgentMemorySettingsHandle::create({.mainExecutor = GLibMainContextExecutor{},
                                            .runtime = std::move(runtime),
                                            .vadedHomeURL = std::move(vadedHomeURL),
                                            .clock = &clock,
                                            .blocking = &blocking,
                                            .reportFailure = {},
                                            .reportInstructionsFailure = {}});
}

}  // namespace wayfern
