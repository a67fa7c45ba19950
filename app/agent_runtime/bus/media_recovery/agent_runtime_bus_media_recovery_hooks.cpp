// Where ordinary traffic meets a running media recovery: user work recorded on the reservation, the
// recovery's own commands held back and re-checked by the command path, and the compaction turn
// learned from the compaction item's notifications.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kRecoveryEpochKey = "corvane_media_recovery_epoch";

bool submitsUserTurn(AgentRuntimeMethod method) {
  return method == AgentRuntimeMethod::threadQueueAdd || method == AgentRuntimeMethod::threadQueueStart ||
         method == AgentRuntimeMethod::turnStart || method == AgentRuntimeMethod::turnSteer;
}

}  // namespace

std::optional<AgentRuntimeTurnCompletion> AgentRuntimeBus::mediaRecoveryFailedTurnNow(const ThreadID& threadID) const {
  const auto found = threadRoutes_.find(threadID);
  if (found == nullptr || !found->mediaRecovery) return std::nullopt;
  return found->mediaRecovery->failed;
}

boost::asio::awaitable<std::optional<AgentRuntimeTurnCompletion>> AgentRuntimeBus::mediaRecoveryFailedTurn(
    ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]()
                      -> boost::asio::awaitable<std::optional<AgentRuntimeTurnCompletion>> {
    co_return self->mediaRecoveryFailedTurnNow(threadID);
  });
}

void AgentRuntimeBus::noteUserWorkDuringMediaRecovery(AgentRuntimeMethod method, bool carriesRecoveryEpoch,
                                                      const std::optional<ThreadID>& threadID,
                                                      const std::optional<AgentRuntimeTurnCompletion>& failed) {
  if (!submitsUserTurn(method) || carriesRecoveryEpoch || !threadID || !failed) return;
  const auto found = threadRoutes_.find(*threadID);
  if (found == nullptr || !found->mediaRecovery) return;
  if (found->mediaRecovery->failed != *failed) return;
  found->mediaRecovery->userWorkArrived = true;
  threadRoutes_.notifyChanged();
}

boost::asio::awaitable<void> AgentRuntimeBus::noteInterruptionDuringMediaRecovery(ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<void> {
    const auto found = self->threadRoutes_.find(threadID);
    if (found != nullptr && found->mediaRecovery) {
      found->mediaRecovery->userWorkArrived = true;
      self->threadRoutes_.notifyChanged();
    }
    co_return;
  });
}

AgentRuntimeBus::MediaRecoveryCommand AgentRuntimeBus::mediaRecoveryCommandOf(
    AgentRuntimeMethod method, const VadedJSONValue& params, const std::optional<ThreadID>& threadID) const {
  if (!threadID) return MediaRecoveryCommand::none;
  if (method == AgentRuntimeMethod::threadCompactStart) {
    const auto found = threadRoutes_.find(*threadID);
    const bool underRecovery = found != nullptr && found->mediaRecovery;
    return underRecovery ? MediaRecoveryCommand::compaction : MediaRecoveryCommand::none;
  }
  if (method != AgentRuntimeMethod::turnStart) return MediaRecoveryCommand::none;
  const auto* metadata = params.find("responsesapiClientMetadata");
  const auto* fields = metadata ? metadata->ifObject() : nullptr;
  return fields && fields->contains(kRecoveryEpochKey) ? MediaRecoveryCommand::continuation : MediaRecoveryCommand::none;
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBus::holdMediaRecoveryCommand(
    ThreadID threadID, AgentRuntimeMethod method, Deadline deadline) {
  return waitForThreadRoutes(method, deadline, [this, threadID = std::move(threadID)] {
    const auto found = threadRoutes_.find(threadID);
    return found == nullptr || found->incomingTurnRequests <= 0 || !found->mediaRecovery ||
           found->mediaRecovery->userWorkArrived;
  });
}

bool AgentRuntimeBus::admitMediaRecoveryCommand(MediaRecoveryCommand command, const ThreadID& threadID) {
  const auto found = threadRoutes_.find(threadID);
  if (found == nullptr || !found->mediaRecovery) return false;
  auto& route = *found;
  auto& recovery = *route.mediaRecovery;
  if (!runtimeGeneration_ || recovery.failed.generation != *runtimeGeneration_) return false;
  if (recovery.credential != credentials_.current() || recovery.userWorkArrived) return false;
  if (route.activeTurnID || route.pendingTurnContext || route.incomingTurnRequests > 0) return false;
  if (!route.lastTurnCompletion) return false;
  if (command == MediaRecoveryCommand::compaction) {
    if (*route.lastTurnCompletion != recovery.failed) return false;
    recovery.compactRunning = true;
    threadRoutes_.notifyChanged();
    return true;
  }
  // The continuation follows the completed compaction turn.
  const auto& last = *route.lastTurnCompletion;
  if (last == recovery.failed || last.status != AgentRuntimeTurnTerminalStatus::completed ||
      (recovery.compactTurnID && last.turnID != *recovery.compactTurnID)) {
    return false;
  }
  recovery.continuationDispatched = true;
  threadRoutes_.notifyChanged();
  return true;
}

void AgentRuntimeBus::trackContextCompactionItem(const std::string& method, const std::optional<VadedJSONValue>& params,
                                                 const std::optional<ThreadID>& threadID) {
  if ((method != "item/started" && method != "item/completed") || !threadID || !params) return;
  const auto found = threadRoutes_.find(*threadID);
  if (found == nullptr) return;
  auto& route = *found;
  const bool compacting = route.mediaRecovery && route.mediaRecovery->compactRunning;
  if (!compacting && !route.lateCompactCleanup) return;
  const auto* item = params->find("item");
  const auto* type = item ? item->findString("type") : nullptr;
  if (!type || *type != "contextCompaction") return;
  const auto* turnID = params->findString("turnId");
  if (!route.activeTurnID || !turnID || *turnID != route.activeTurnID->rawValue()) return;
  // A turn already recorded is never replaced.
  if (route.mediaRecovery && !route.mediaRecovery->compactTurnID) route.mediaRecovery->compactTurnID = route.activeTurnID;
  if (route.lateCompactCleanup && !route.lateCompactCleanup->turnID) route.lateCompactCleanup->turnID = route.activeTurnID;
  threadRoutes_.notifyChanged();
}

}  // namespace wayfern
