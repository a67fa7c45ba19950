// Where ordinary traffic meets a running media recovery: user work recorded on the reservation, the
// recovery's own commands held back and re-checked on the command path, turn starts held while the
// recovery's commands run, and the compaction turn learned from the compaction item's notifications.
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "app/agent_runtime/bus/media_recovery/agent_runtime_media_recovery.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kRecoveryEpochKey = "corvane_media_recovery_epoch";

bool submitsUserTurn(AgentRuntimeMethod method) {
  return method == AgentRuntimeMethod::threadQueueAdd || method == AgentRuntimeMethod::threadQueueStart ||
         method == AgentRuntimeMethod::turnStart || method == AgentRuntimeMethod::turnSteer;
}

}  // namespace

std::optional<AgentRuntimeTurnCompletion> AgentRuntimeMediaRecovery::failedTurn(const ThreadID& threadID) const {
  binding_.requireBusStrand();
  const auto found = routes_.find(threadID);
  if (found == nullptr || !found->mediaRecovery) return std::nullopt;
  return found->mediaRecovery->failed;
}

void AgentRuntimeMediaRecovery::noteUserWork(AgentRuntimeMethod method, bool carriesRecoveryEpoch,
                                             const std::optional<ThreadID>& threadID,
                                             const std::optional<AgentRuntimeTurnCompletion>& failed) {
  binding_.requireBusStrand();
  if (!submitsUserTurn(method) || carriesRecoveryEpoch || !threadID || !failed) return;
  const auto found = routes_.find(*threadID);
  if (found == nullptr || !found->mediaRecovery) return;
  if (found->mediaRecovery->failed != *failed) return;
  found->mediaRecovery->userWorkArrived = true;
  routes_.notifyChanged();
}

void AgentRuntimeMediaRecovery::noteInterruption(const ThreadID& threadID) {
  binding_.requireBusStrand();
  const auto found = routes_.find(threadID);
  if (found == nullptr || !found->mediaRecovery) return;
  found->mediaRecovery->userWorkArrived = true;
  routes_.notifyChanged();
}

AgentRuntimeMediaRecovery::Command AgentRuntimeMediaRecovery::commandOf(AgentRuntimeMethod method,
                                                                        const VadedJSONValue& params,
                                                                        const std::optional<ThreadID>& threadID) const {
  binding_.requireBusStrand();
  if (!threadID) return Command::none;
  if (method == AgentRuntimeMethod::threadCompactStart) {
    const auto found = routes_.find(*threadID);
    const bool underRecovery = found != nullptr && found->mediaRecovery;
    return underRecovery ? Command::compaction : Command::none;
  }
  if (method != AgentRuntimeMethod::turnStart) return Command::none;
  const auto* metadata = params.find("responsesapiClientMetadata");
  const auto* fields = metadata ? metadata->ifObject() : nullptr;
  return fields && fields->contains(kRecoveryEpochKey) ? Command::continuation : Command::none;
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeMediaRecovery::holdCommand(
    ThreadID threadID, AgentRuntimeMethod method, AgentRuntimeBusDeadline deadline) {
  return waitForRoutes(method, deadline, [this, threadID = std::move(threadID)] {
    const auto found = routes_.find(threadID);
    return found == nullptr || found->turn.incomingTurnRequests <= 0 || !found->mediaRecovery ||
           found->mediaRecovery->userWorkArrived;
  });
}

bool AgentRuntimeMediaRecovery::admitCommand(Command command, const ThreadID& threadID) {
  binding_.requireBusStrand();
  const auto found = routes_.find(threadID);
  if (found == nullptr || !found->mediaRecovery) return false;
  auto& route = *found;
  auto& recovery = *route.mediaRecovery;
  const auto generation = host_.runningGeneration();
  if (!generation || recovery.failed.generation != *generation) return false;
  if (recovery.credential != host_.runtimeCredential() || recovery.userWorkArrived) return false;
  if (route.turn.activeTurnID || route.turn.pendingTurnContext || route.turn.incomingTurnRequests > 0) return false;
  if (!route.turn.lastTurnCompletion) return false;
  if (command == Command::compaction) {
    if (*route.turn.lastTurnCompletion != recovery.failed) return false;
    recovery.compactRunning = true;
    routes_.notifyChanged();
    return true;
  }
  // The continuation follows the completed compaction turn.
  const auto& last = *route.turn.lastTurnCompletion;
  if (last == recovery.failed || last.status != AgentRuntimeTurnTerminalStatus::completed ||
      (recovery.compactTurnID && last.turnID != *recovery.compactTurnID)) {
    return false;
  }
  recovery.continuationDispatched = true;
  routes_.notifyChanged();
  return true;
}

void AgentRuntimeMediaRecovery::trackContextCompactionItem(const std::string& method,
                                                           const std::optional<VadedJSONValue>& params,
                                                           const std::optional<ThreadID>& threadID) {
  binding_.requireBusStrand();
  if ((method != "item/started" && method != "item/completed") || !threadID || !params) return;
  const auto found = routes_.find(*threadID);
  if (found == nullptr) return;
  auto& route = *found;
  const bool compacting = route.mediaRecovery && route.mediaRecovery->compactRunning;
  if (!compacting && !route.lateCompactCleanup) return;
  const auto* item = params->find("item");
  const auto* type = item ? item->findString("type") : nullptr;
  if (!type || *type != "contextCompaction") return;
  const auto* turnID = params->findString("turnId");
  if (!route.turn.activeTurnID || !turnID || *turnID != route.turn.activeTurnID->rawValue()) return;
  // A turn already recorded is never replaced.
  if (route.mediaRecovery && !route.mediaRecovery->compactTurnID) {
    route.mediaRecovery->compactTurnID = route.turn.activeTurnID;
  }
  if (route.lateCompactCleanup && !route.lateCompactCleanup->turnID) {
    route.lateCompactCleanup->turnID = route.turn.activeTurnID;
  }
  routes_.notifyChanged();
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeMediaRecovery::waitForCommands(
    ThreadID threadID, AgentRuntimeMethod method, AgentRuntimeBusDeadline deadline) {
  return waitForRoutes(method, deadline, [this, threadID = std::move(threadID)] {
    const auto found = routes_.find(threadID);
    if (found == nullptr || !found->mediaRecovery) return true;
    const auto& recovery = *found->mediaRecovery;
    return !recovery.compactRunning && !recovery.continuationDispatched;
  });
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeMediaRecovery::waitForRoutes(
    AgentRuntimeMethod method, AgentRuntimeBusDeadline deadline, std::move_only_function<bool()> ready) {
  bool held = false;
  try {
    held = co_await routes_.changes().waitUntil(clock_, deadline, std::move(ready));
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
    co_return std::unexpected(AgentRuntimeBusFailure::localWaitCancelled(method, false));
  }
  if (!held) co_return std::unexpected(AgentRuntimeBusFailure::deadlineExceeded(method, false));
  co_return std::expected<void, AgentRuntimeBusFailure>{};
}

}  // namespace wayfern
