// Media-budget recovery: a turn the maker's model service refused for its media gets one rescue. The
// relay opens a recovery scope, the runtime compacts the thread, a continuation turn marked with the
// relay's epoch follows, and the scope is closed, at once or when a compaction that outlived the
// recovery completes. The user comes first: any turn request of theirs makes the recovery give way.
#include <chrono>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {
namespace {

constexpr auto kCompactionRequestDeadline = std::chrono::seconds(30);

AgentMediaRecoveryScope recoveryScopeOf(const AgentRuntimeTurnCompletion& failed) {
  return {failed.threadID.rawValue(), failed.turnID.rawValue()};
}

}  // namespace

void AgentRuntimeBus::beginMediaRecovery(const AgentRuntimeTurnCompletion& failed) {
  if (!observers_.acceptsWork() || isStopping_ || !mediaRecoveryRelay_) return;
  const auto found = threadRoutes_.find(failed.threadID);
  if (found == nullptr) return;
  auto route = *found;
  if (route.mediaRecovery || route.lateCompactCleanup || route.pendingTurnContext) return;
  // The continuation is submitted from where the refused turn came from.
  std::optional<AgentSubmissionSourceSnapshot> source;
  const auto resolution =
      turnSubmissionProvenanceLedger_.resolution({failed.generation, failed.threadID, failed.turnID});
  if (const auto* provenance = resolution.provenance()) source = provenance->origin.source;
  route.mediaRecovery = AgentMediaRecoveryReservation{.failed = failed, .source = std::move(source)};
  threadRoutes_.commit(std::move(route));
  // The reservation is in place before the task first runs.
  mediaRecoveryTasks_.insert_or_assign(failed.threadID,
                                       foundation::OwnedTask<void>(strand(), runMediaRecovery(weak_from_this(), failed)));
}

boost::asio::awaitable<void> AgentRuntimeBus::runMediaRecovery(std::weak_ptr<AgentRuntimeBus> bus,
                                                               AgentRuntimeTurnCompletion failed) {
  auto self = bus.lock();
  if (!self) co_return;
  co_await self->performMediaRecovery(std::move(failed));
}

boost::asio::awaitable<void> AgentRuntimeBus::performMediaRecovery(AgentRuntimeTurnCompletion failed) {
  const auto& threadID = failed.threadID;
  auto channel = co_await openScopedDeliveryChannel(AgentRuntimeDeliveryScope::thread(threadID));
  if (!channel) {
    releaseMediaRecoveryReservation(failed);
    unsubscribeThreadIfUnusedNow(threadID);
    co_return;
  }
  const auto channelID = (*channel)->id();
  const auto endEarly = [&]() -> boost::asio::awaitable<void> {
    releaseMediaRecoveryReservation(failed);
    co_await closeDeliveryChannel(channelID, std::nullopt);
  };

  if (auto idle = co_await confirmMediaRecoveryThreadIdle(failed, failed, channelID); !idle || !*idle) co_return co_await endEarly();
  if (!co_await credentials_.ensureSynchronized()) co_return co_await endEarly();
  // Only the maker's service takes a recovery.
  auto service = co_await turnModelServiceNow(threadID);
  if (!service || *service != rawValue(ModelService::corvane) || !credentials_.current()) co_return co_await endEarly();
  const auto credential = *credentials_.current();
  const auto epoch = co_await mediaRecoveryRelay_->beginMediaRecovery(recoveryScopeOf(failed));
  if (!epoch) co_return co_await endEarly();
  if (const auto found = threadRoutes_.find(threadID); found != nullptr && found->mediaRecovery) {
    found->mediaRecovery->credential = credential;
    threadRoutes_.notifyChanged();
  }
  const auto endScope = [&]() -> boost::asio::awaitable<void> {
    co_await endMediaRecoveryScope(failed, *epoch);
    co_await endEarly();
  };

  if (!co_await awaitMediaRecoveryQuiescence(failed, failed)) co_return co_await endScope();
  // The command path holds the compaction back for the user, re-checks the reservation and flags it running.
  VadedJSONValue compactionParams(VadedJSONObject{{"threadId", threadID.rawValue()}});
  const auto compaction = co_await sendCommand(AgentRuntimeMethod::threadCompactStart, std::move(compactionParams),
                                               channelID, threadID,
                                               clock_.continuousNow() + kCompactionRequestDeadline, std::nullopt);
  if (compaction) {
    const auto* accepted = compaction->ifObject();
    // Anything but {} is no acceptance; the compaction stays flagged, so its scope closes late.
    if (!accepted || !accepted->empty()) co_return co_await endScope();
  } else if (!compaction.error().requestMayHaveExecuted()) {
    if (const auto found = threadRoutes_.find(threadID); found != nullptr && found->mediaRecovery) {
      found->mediaRecovery->compactRunning = false;
      threadRoutes_.notifyChanged();
    }
    co_return co_await endScope();
  }

  const auto compactTurn = co_await awaitCompactionTurn(*channel, failed.turnID);
  if (!compactTurn) co_return co_await endScope();
  const auto found = threadRoutes_.find(threadID);
  if (found != nullptr && found->mediaRecovery) {
    found->mediaRecovery->compactRunning = false;
    threadRoutes_.notifyChanged();
  }
  const auto last = found != nullptr ? found->lastTurnCompletion : std::nullopt;
  if (!last || last->turnID != *compactTurn || last->status != AgentRuntimeTurnTerminalStatus::completed) {
    co_return co_await endScope();
  }
  if (auto idle = co_await confirmMediaRecoveryThreadIdle(failed, *last, channelID); !idle || !*idle) {
    co_return co_await endScope();
  }
  (void)co_await dispatchMediaContinuationTurn(*last, failed, *epoch, channelID);
  co_await endScope();
}

boost::asio::awaitable<void> AgentRuntimeBus::endMediaRecoveryScope(const AgentRuntimeTurnCompletion& failed,
                                                                    std::uint64_t epoch) {
  // After a restart the relay's scopes went with the launch.
  if (runtimeGeneration_ != failed.generation) co_return;
  const auto found = threadRoutes_.find(failed.threadID);
  if (found != nullptr && found->mediaRecovery && found->mediaRecovery->compactRunning) {
    // The compaction still runs: the scope is closed when its turn completes.
    auto route = *found;
    route.lateCompactCleanup = AgentMediaCompactCleanup{failed.threadID.rawValue(), failed.turnID.rawValue(), epoch,
                                                        route.mediaRecovery->compactTurnID};
    threadRoutes_.commit(std::move(route));
    co_return;
  }
  (void)co_await mediaRecoveryRelay_->endMediaRecovery(recoveryScopeOf(failed), epoch);
}

}  // namespace wayfern
