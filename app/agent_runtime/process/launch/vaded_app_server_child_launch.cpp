#include "app/agent_runtime/process/launch/vaded_app_server_child_launch.hpp"

namespace wayfern {

std::expected<platform::ChildProcess, VadedAppServerFailure> spawnVadedAppServer(
    const platform::ExecutableFile& executable, const std::vector<std::string>& arguments,
    const VadedAppServerEnvironment& environment) {
  auto child = platform::ChildProcess::spawn(executable, arguments, environmentEntries(environment));
  if (!child) return std::unexpected(VadedAppServerFailure::processLaunchFailed(child.error().describe()));
  return std::move(*child);
}

}  // namespace wayfern
