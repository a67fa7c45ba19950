// The bus's entries for a thread's media recovery, and what the core gives AgentRuntimeMediaRecovery
// besides its own channels and requests: the refused turn's source and the thread's model service.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

namespace wayfern {

boost::asio::awaitable<std::optional<AgentRuntimeTurnCompletion>> AgentRuntimeBus::mediaRecoveryFailedTurn(
    ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]()
                      -> boost::asio::awaitable<std::optional<AgentRuntimeTurnCompletion>> {
    co_return self->core_->mediaRecovery().failedTurn(threadID);
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::noteInterruptionDuringMediaRecovery(ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<void> {
    self->core_->mediaRecovery().noteInterruption(threadID);
    co_return;
  });
}

std::optional<AgentSubmissionSourceSnapshot> AgentRuntimeBusCore::turnSubmissionSource(
    const AgentRuntimeTurnCompletion& turn) const {
  return records_.submissionSource(turn);
}

boost::asio::awaitable<std::expected<std::string, AgentRuntimeBusFailure>> AgentRuntimeBusCore::turnModelServiceNow(
    const ThreadID& threadID) {
  binding_.requireBusStrand();
  co_return co_await modelServices_.forTurn(threadID);
}

}  // namespace wayfern
