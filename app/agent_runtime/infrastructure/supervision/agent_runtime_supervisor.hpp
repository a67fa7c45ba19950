#pragma once
// AgentRuntimeSupervisor: owns the app-server process object for the life of the runtime bus and is the
// one path through which the bus sends requests. The bus starts and stops the process it reaches here.
//
// Not built yet: keeping the responses relay's copy of the account credential in step with the
// runtime's own sign-in. The relay's control channel does not exist yet, so requests are forwarded
// unchanged, as they are for a runtime composed without a relay.
#include <expected>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/client/vaded_client_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_runtime/process/lifecycle/macos_vaded_app_server_process.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"

namespace wayfern {

// No state of its own beyond the process object, which is an actor itself: nothing here needs a strand.
class AgentRuntimeSupervisor {
 public:
  // A missing process object is a programming error and aborts.
  explicit AgentRuntimeSupervisor(std::shared_ptr<MacOSVadedAppServerProcess> sidecar);

  MacOSVadedAppServerProcess& sidecar() const { return *sidecar_; }

  // Sends the request under the method's wire name; the origin lets a response that comes after the
  // caller stopped waiting be reported with it. Cancelling the caller cancels the request.
  boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> request(AgentRuntimeMethod method,
                                                                                   VadedJSONValue params,
                                                                                   VadedRequestOriginID originID) const;

 private:
  std::shared_ptr<MacOSVadedAppServerProcess> sidecar_;
};

}  // namespace wayfern
