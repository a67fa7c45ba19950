// Encoding, gate slots, the race of each request against its deadline, and the pending commands.
#include "app/agent_runtime/bus/commands/agent_runtime_command_path.hpp"

#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace wayfern {

AgentRuntimeCommandPath::AgentRuntimeCommandPath(AgentRuntimeBusStrandBinding binding,
                                                 const boost::asio::any_io_executor& executor,
                                                 std::shared_ptr<AgentRuntimeSupervisor> supervisor,
                                                 foundation::Clock& clock)
    : binding_(std::move(binding)),
      supervisor_(std::move(supervisor)),
      clock_(clock),
      gate_(AgentRuntimeCommandGate::create(executor, clock_, maximumRequestsInFlight, maximumQueuedRequests)) {}

std::expected<VadedEncodedParams, AgentRuntimeBusFailure> AgentRuntimeCommandPath::encode(
    const VadedJSONValue& params, AgentRuntimeMethod method) const {
  const auto maximumDepth = supervisor_->sidecar().configuration().fields().maximumClientJSONDepth;
  auto encoded = VadedEncodedParams::encode(params, maximumDepth);
  if (!encoded && encoded.error().kind() == VadedProtocolFailure::Case::maximumDepthExceeded) {
    // What the client gives for parameters its codec would not read back.
    return std::unexpected(
        AgentRuntimeBusFailure::fromClientFailure(method, VadedClientFailure::protocolFailure(encoded.error())));
  }
  if (!encoded) {
    return std::unexpected(AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::encodingFailed()));
  }
  // The byte count is the one the runtime's peers would see: "/" written as "\/".
  const auto size = encoded->byteCountWithEscapedSlashes();
  if (size > maximumCommandParamsByteCount) {
    return std::unexpected(AgentRuntimeBusFailure::invalidPayload(
        method, AgentRuntimePayloadFailure::byteLimitExceeded(maximumCommandParamsByteCount, size)));
  }
  return std::move(*encoded);
}

boost::asio::awaitable<AgentRuntimeCommandPath::Admission> AgentRuntimeCommandPath::acquireSlot(
    AgentRuntimeBusDeadline deadline) {
  return gate_->acquire(deadline);
}

boost::asio::awaitable<void> AgentRuntimeCommandPath::releaseSlot() { return gate_->release(); }

boost::asio::awaitable<void> AgentRuntimeCommandPath::cancelSlotWaiters() { return gate_->cancelAllWaiters(); }

boost::asio::awaitable<AgentRuntimeCommandPath::CommandResult> AgentRuntimeCommandPath::race(
    AgentRuntimeMethod method, VadedJSONValue params, VadedRequestOriginID originID, AgentRuntimeBusDeadline deadline) {
  auto encoded = encode(params, method);
  if (!encoded) co_return std::unexpected(std::move(encoded.error()));
  co_return co_await raceEncoded(method, std::move(params), std::move(*encoded), originID, deadline);
}

boost::asio::awaitable<AgentRuntimeCommandPath::CommandResult> AgentRuntimeCommandPath::raceEncoded(
    AgentRuntimeMethod method, VadedJSONValue params, VadedEncodedParams encoded, VadedRequestOriginID originID,
    AgentRuntimeBusDeadline deadline) {
  binding_.requireBusStrand();
  // The first to end decides; the other is cancelled and awaited, so the request's own end is known
  // even when the deadline came first.
  const auto& strand = binding_.busStrand();
  auto [order, requestError, outcome, deadlineError, signal] =
      co_await boost::asio::experimental::make_parallel_group(
          boost::asio::co_spawn(strand, requestChild(method, std::move(params), std::move(encoded), originID),
                                boost::asio::deferred),
          boost::asio::co_spawn(strand, deadlineChild(deadline), boost::asio::deferred))
          .async_wait(boost::asio::experimental::wait_for_one(), boost::asio::use_awaitable);
  if (requestError) outcome = std::unexpected(std::nullopt);
  const bool requestFirst = order[0] == 0;
  const bool deadlinePassed = !requestFirst && !deadlineError && signal == DeadlineSignal::deadline;
  if (outcome) co_return std::move(*outcome);
  if (!outcome.error()) co_return std::unexpected(AgentRuntimeBusFailure::unexpectedRequestFailure(method, true));
  const auto& failure = *outcome.error();
  if (failure.kind() == VadedClientFailure::Case::requestCancelled) {
    const bool mayHaveExecuted = std::get<VadedClientFailure::RequestCancellation>(failure.payload()).requestMayHaveExecuted;
    co_return std::unexpected(deadlinePassed ? AgentRuntimeBusFailure::deadlineExceeded(method, mayHaveExecuted)
                                             : AgentRuntimeBusFailure::localWaitCancelled(method, mayHaveExecuted));
  }
  co_return std::unexpected(AgentRuntimeBusFailure::fromClientFailure(method, failure));
}

boost::asio::awaitable<AgentRuntimeCommandPath::RequestOutcome> AgentRuntimeCommandPath::requestChild(
    AgentRuntimeMethod method, VadedJSONValue params, VadedEncodedParams encoded, VadedRequestOriginID originID) {
  auto answer = co_await supervisor_->request(method, std::move(params), std::move(encoded), originID);
  if (!answer) co_return std::unexpected(std::optional<VadedClientFailure>(std::move(answer.error())));
  co_return std::move(*answer);
}

boost::asio::awaitable<AgentRuntimeCommandPath::DeadlineSignal> AgentRuntimeCommandPath::deadlineChild(
    AgentRuntimeBusDeadline deadline) {
  try {
    co_await clock_.sleepUntilContinuous(deadline);
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
    co_return DeadlineSignal::waitCancelled;
  }
  co_return DeadlineSignal::deadline;
}

void AgentRuntimeCommandPath::record(const VadedRequestOriginID& originID, AgentRuntimePendingCommand command) {
  binding_.requireBusStrand();
  pending_.insert_or_assign(originID, std::move(command));
}

const AgentRuntimePendingCommand* AgentRuntimeCommandPath::find(const VadedRequestOriginID& originID) const {
  binding_.requireBusStrand();
  const auto found = pending_.find(originID);
  return found == pending_.end() ? nullptr : &found->second;
}

std::optional<AgentRuntimePendingCommand> AgentRuntimeCommandPath::take(const VadedRequestOriginID& originID) {
  binding_.requireBusStrand();
  const auto found = pending_.find(originID);
  if (found == pending_.end()) return std::nullopt;
  auto command = std::move(found->second);
  pending_.erase(found);
  return command;
}

void AgentRuntimeCommandPath::detachResponseChannel(const AgentRuntimeDeliveryChannelID& channelID) {
  binding_.requireBusStrand();
  for (auto& [origin, command] : pending_) {
    if (command.responseChannelID == channelID) command.responseChannelID.reset();
  }
}

void AgentRuntimeCommandPath::clear() {
  binding_.requireBusStrand();
  pending_.clear();
}

std::vector<AgentRuntimePendingCommand> AgentRuntimeCommandPath::pending() const {
  binding_.requireBusStrand();
  std::vector<AgentRuntimePendingCommand> commands;
  for (const auto& [origin, command] : pending_) commands.push_back(command);
  return commands;
}

}  // namespace wayfern
