#pragma once
// AgentRuntimeCommandPath: the mechanics every request of the bus goes through. It encodes a
// request's params once (bounded in depth and size), holds the command gate's slots, races each
// request against its caller's deadline and keeps the pending commands: a request sent and not yet
// settled, under its origin, until its response, its late response or the runtime's stop.
//
// Bound to the bus's strand: the bus calls it from its own bodies, and decides itself when a request
// is admitted and what its answer changes.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/bus/commands/agent_runtime_pending_command.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/infrastructure/gate/agent_runtime_command_gate.hpp"
#include "app/agent_runtime/infrastructure/supervision/agent_runtime_supervisor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class AgentRuntimeCommandPath {
 public:
  using CommandResult = AgentRuntimeCommandResult;
  using Admission = AgentRuntimeCommandGate::Admission;

  static constexpr std::int64_t maximumRequestsInFlight = 32;
  static constexpr std::int64_t maximumQueuedRequests = 128;
  static constexpr std::int64_t maximumCommandParamsByteCount = 16'777'216;

  // The clock outlives this object.
  AgentRuntimeCommandPath(AgentRuntimeBusStrandBinding binding, const boost::asio::any_io_executor& executor,
                          std::shared_ptr<AgentRuntimeSupervisor> supervisor, foundation::Clock& clock);

  // The params' one encoding, which is also what is sent; refused past the client's depth or the
  // byte bound the runtime's peers accept.
  std::expected<VadedEncodedParams, AgentRuntimeBusFailure> encode(const VadedJSONValue& params,
                                                                   AgentRuntimeMethod method) const;

  // The gate's slots: each admitted request gives its slot back exactly once.
  boost::asio::awaitable<Admission> acquireSlot(AgentRuntimeBusDeadline deadline);
  boost::asio::awaitable<void> releaseSlot();
  // Every slot counts as free again and every waiter fails before sending.
  boost::asio::awaitable<void> cancelSlotWaiters();

  // The request against its deadline; the first to end decides, and the request's own end is known
  // even when the deadline came first. `race` encodes the params here, refused as `encode` refuses them.
  boost::asio::awaitable<CommandResult> race(AgentRuntimeMethod method, VadedJSONValue params,
                                             VadedRequestOriginID originID, AgentRuntimeBusDeadline deadline);
  boost::asio::awaitable<CommandResult> raceEncoded(AgentRuntimeMethod method, VadedJSONValue params,
                                                    VadedEncodedParams encoded, VadedRequestOriginID originID,
                                                    AgentRuntimeBusDeadline deadline);

  void record(const VadedRequestOriginID& originID, AgentRuntimePendingCommand command);
  const AgentRuntimePendingCommand* find(const VadedRequestOriginID& originID) const;
  // The command, taken out; none when nothing is pending under the origin.
  std::optional<AgentRuntimePendingCommand> take(const VadedRequestOriginID& originID);
  // The channel ended: the responses of its commands go elsewhere once they arrive.
  void detachResponseChannel(const AgentRuntimeDeliveryChannelID& channelID);
  // The runtime stopped: nothing is pending any more.
  void clear();
  std::vector<AgentRuntimePendingCommand> pending() const;

 private:
  // What the request child of a race ended with; nothing for an end that is no client failure.
  using RequestOutcome = std::expected<VadedJSONValue, std::optional<VadedClientFailure>>;
  enum class DeadlineSignal { deadline, waitCancelled };

  boost::asio::awaitable<RequestOutcome> requestChild(AgentRuntimeMethod method, VadedJSONValue params,
                                                      VadedEncodedParams encoded, VadedRequestOriginID originID);
  boost::asio::awaitable<DeadlineSignal> deadlineChild(AgentRuntimeBusDeadline deadline);

  const AgentRuntimeBusStrandBinding binding_;
  const std::shared_ptr<AgentRuntimeSupervisor> supervisor_;
  foundation::Clock& clock_;
  const std::shared_ptr<AgentRuntimeCommandGate> gate_;
  std::unordered_map<VadedRequestOriginID, AgentRuntimePendingCommand> pending_;
};

}  // namespace wayfern
