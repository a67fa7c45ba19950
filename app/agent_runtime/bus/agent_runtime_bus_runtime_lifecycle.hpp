#pragma once
// Starting and stopping the agent runtime through the bus, and publishing whether it takes work, for
// the application model that drives it.
#include <expected>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_work_availability.hpp"
#include "app/agent_runtime/infrastructure/supervision/agent_runtime_supervisor.hpp"
#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_process_identity.hpp"

namespace wayfern {

class AgentRuntimeBusRuntimeLifecycle : public virtual AgentRuntimeBusWorkAvailability {
 public:
  virtual ~AgentRuntimeBusRuntimeLifecycle() = default;

  // Starts the runtime under a new generation. A start on a running bus is a caller error: stop it first.
  virtual boost::asio::awaitable<std::expected<VadedAppServerProcessIdentity, VadedAppServerFailure>> start(
      MacOSVadedAppServerProcess::BrowserRegistrationAction browserRegistration) = 0;
  // Closes the bus, ends every channel with runtimeStopped and terminates the runtime; the process's
  // stop failure, if any, is returned after everything of the bus has been torn down.
  virtual boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> stop(
      AgentRuntimeWorkAvailability whileDown) = 0;
  // The supervisor owning the app-server process; set at creation, never replaced.
  virtual const std::shared_ptr<AgentRuntimeSupervisor>& supervisor() const = 0;
};

}  // namespace wayfern
