#pragma once
// Starts the app-server child with exactly the given command line and environment on three pipes.
// The executable is the verified package's open app-server, so the file run is the file checked. The
// child leads a process group of its own.
// The caller owns the child: it drains standard error, hands the pipes to the initialize exchange
// and the client, and observes the termination.
#include <expected>
#include <string>
#include <vector>

#include "app/agent_runtime/process/launch/vaded_app_server_command_line.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "platform/child_process.hpp"

namespace wayfern {

// Fails with `processLaunchFailed` carrying the system's description of what went wrong.
std::expected<platform::ChildProcess, VadedAppServerFailure> spawnVadedAppServer(
    const platform::ExecutableFile& executable, const std::vector<std::string>& arguments,
    const VadedAppServerEnvironment& environment);

}  // namespace wayfern
