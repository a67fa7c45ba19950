#include "app/shell/composition/agent_memory_settings_composition.hpp"

#include <utility>

#include "app/agent_tools/failure_reporting/extension_settings_failure_reporting.hpp"
#include "app/agent_tools/failure_reporting/operation_failure_reporting.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"

namespace wayfern {

std::shared_ptr<AgentMemorySettingsHandle> composeAgentMemorySettings(AgentRuntimeService runtime,
                                                                      std::optional<std::filesystem::path> vadedHomeURL,
                                                                      foundation::Clock& clock,
                                                                      foundation::BlockingExecutor& blocking) {
  // Reported like every user-facing operation: a runtime bus failure it carries in its place, under the
  // bus failure's own rules.
  auto report = [](const AgentMemorySettingsFailure& failure, std::string_view operation) {
    reportOperationFailure(failure, "memory_settings", operation);
  };
  return AgentMemorySettingsHandle::create({.mainExecutor = GLibMainContextExecutor{},
                                            .runtime = std::move(runtime),
                                            .vadedHomeURL = std::move(vadedHomeURL),
                                            .clock = &clock,
                                            .blocking = &blocking,
                                            .reportFailure = std::move(report),
                                            .reportInstructionsFailure = {}});
}

}  // namespace wayfern
