// The least of the turn lifecycle that routing needs: "turn/started" makes the turn the thread's
// active one, so its tool calls are accepted; "turn/completed" ends it, takes back its tool calls and
// tells the tool providers the turn is over. A notification that does not fit is left unapplied (it
// still reaches the thread's channels).
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_params.hpp"

namespace wayfern {

boost::asio::awaitable<void> AgentRuntimeBus::handleTurnLifecycleNotification(
    const std::string& method, const std::optional<VadedJSONValue>& params, const std::optional<ThreadID>& threadID) {
  requireOwnStrand();
  const auto turn = turnLifecycleParams(params, threadID, runtimeGeneration_);
  if (!turn) co_return;
  auto route = threadRoute(*threadID);
  if (method == "turn/started") {
    route.activeTurnID = turn->turnID;
    commitThreadRoute(std::move(route));
    co_return;
  }
  const auto status = agentRuntimeTurnTerminalStatusFromWire(turn->status);
  if (!status) co_return;
  if (route.activeTurnID == turn->turnID) route.activeTurnID.reset();
  ++route.turnLifecycleRevision;
  route.lastTurnCompletion =
      AgentRuntimeTurnCompletion{*runtimeGeneration_, *threadID, turn->turnID, *status, route.turnLifecycleRevision};
  commitThreadRoute(std::move(route));
  cancelInFlightDynamicToolCalls(*threadID, turn->turnID);
  if (dynamicToolDispatcher_) co_await dynamicToolDispatcher_->releaseTurn(*runtimeGeneration_, *threadID, turn->turnID);
}

}  // namespace wayfern
