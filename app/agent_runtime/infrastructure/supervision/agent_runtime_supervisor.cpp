#include "app/agent_runtime/infrastructure/supervision/agent_runtime_supervisor.hpp"

#include <string>
#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

AgentRuntimeSupervisor::AgentRuntimeSupervisor(std::shared_ptr<MacOSVadedAppServerProcess> sidecar)
    : sidecar_(std::move(sidecar)) {
  if (!sidecar_) foundation::contractViolation("the runtime supervisor requires a process object");
}

boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> AgentRuntimeSupervisor::request(
    AgentRuntimeMethod method, VadedJSONValue params, VadedRequestOriginID originID) const {
  co_return co_await sidecar_->sendRequest(std::string(wireName(method)), std::move(params), originID);
}

}  // namespace wayfern
