#include "app/agent_runtime/infrastructure/supervision/agent_runtime_supervisor.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace wayfern {

AgentRuntimeSupervisor::AgentRuntimeSupervisor(std::shared_ptr<MacOSVadedAppServerProcess> sidecar)
    : sidecar_(std::move(sidecar)) {
  if (!sidecar_) {
    std::fprintf(stderr, "runtime supervisor: a process object is required\n");
    std::abort();
  }
}

boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> AgentRuntimeSupervisor::request(
    AgentRuntimeMethod method, VadedJSONValue params, VadedRequestOriginID originID) const {
  co_return co_await sidecar_->sendRequest(std::string(wireName(method)), std::move(params), originID);
}

}  // namespace wayfern
