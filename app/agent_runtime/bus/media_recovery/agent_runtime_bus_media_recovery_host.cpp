// The bus's entries for a thread's media recovery, and what it gives AgentRuntimeMediaRecovery: the
// runtime's credential, the thread's model service, the refused turn's source, and its own channels
// and command path for the recovery's requests.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {

boost::asio::awaitable<std::optional<AgentRuntimeTurnCompletion>> AgentRuntimeBus::mediaRecoveryFailedTurn(
    ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]()
                      -> boost::asio::awaitable<std::optional<AgentRuntimeTurnCompletion>> {
    co_return self->mediaRecovery_.failedTurn(threadID);
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::noteInterruptionDuringMediaRecovery(ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<void> {
    self->mediaRecovery_.noteInterruption(threadID);
    co_return;
  });
}

std::optional<AgentRuntimeSynchronizedCredential> AgentRuntimeBus::runtimeCredential() const {
  requireOwnStrand();
  return credentials_.current();
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBus::ensureRuntimeCredential() {
  requireOwnStrand();
  co_return co_await credentials_.ensureSynchronized();
}

std::optional<AgentSubmissionSourceSnapshot> AgentRuntimeBus::turnSubmissionSource(
    const AgentRuntimeTurnCompletion& turn) const {
  requireOwnStrand();
  const auto resolution = turnSubmissionProvenanceLedger_.resolution({turn.generation, turn.threadID, turn.turnID});
  if (const auto* provenance = resolution.provenance()) return provenance->origin.source;
  return std::nullopt;
}

boost::asio::awaitable<AgentRuntimeBus::ChannelResult> AgentRuntimeBus::openRecoveryChannel(ThreadID threadID) {
  co_return co_await openScopedDeliveryChannel(AgentRuntimeDeliveryScope::thread(std::move(threadID)));
}

boost::asio::awaitable<void> AgentRuntimeBus::closeOwnChannel(AgentRuntimeDeliveryChannelID channelID) {
  co_await closeDeliveryChannel(channelID, std::nullopt);
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::sendOwnCommand(
    AgentRuntimeMethod method, VadedJSONValue params, AgentRuntimeDeliveryChannelID channelID,
    std::optional<ThreadID> threadID, Deadline deadline, std::optional<AgentSubmissionProvenanceIntent> intent) {
  co_return co_await sendCommand(method, std::move(params), channelID, std::move(threadID), deadline,
                                 std::move(intent));
}

}  // namespace wayfern
