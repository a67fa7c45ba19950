#include "app/agent_runtime/process/launch/vaded_app_server_child_launch.hpp"

namespace wayfern {

std::expected<platform::ChildProcess, VadedAppServerFailure> spawnVadedAppServer(
    const platform::ExecutableFile& executable, const std::vector<std::string>& arguments,
    const VadedAppServerEnvironment& environment) {
  // A group of its own: a signal to the application's group (Ctrl-C) must not end the runtime before
  // the application's ordered shut-down stops it.
  auto child = platform::ChildProcess::spawn(executable, arguments, environmentEntries(environment),
                                             platform::ProcessGroup::own);
  if (!child) return std::unexpected(VadedAppServerFailure::processLaunchFailed(child.error().describe()));
  return std::move(*child);
}

}  // namespace wayfern
