// A media recovery's course: reserved on the thread's route, run in a task of its own, the relay scope
// opened and closed (or left to a compaction that outlived the recovery).
#include <chrono>
#include <utility>

#include "app/agent_runtime/bus/media_recovery/agent_runtime_media_recovery.hpp"
#include "app/shared_values/model_service.hpp"

namespace wayfern {
namespace {

constexpr auto kCompactionRequestDeadline = std::chrono::seconds(30);

AgentMediaRecoveryScope recoveryScopeOf(const AgentRuntimeTurnCompletion& failed) {
  return {failed.threadID.rawValue(), failed.turnID.rawValue()};
}

}  // namespace

AgentRuntimeMediaRecovery::AgentRuntimeMediaRecovery(AgentRuntimeBusStrandBinding binding,
                                                     AgentRuntimeMediaRecoveryHost& host,
                                                     AgentRuntimeThreadRoutes& routes, foundation::Clock& clock,
                                                     AgentRuntimeErrorReporter reportError,
                                                     std::shared_ptr<AgentMediaRecoveryRelay> relay,
                                                     std::shared_ptr<AgentSubmissionProvenanceStore> provenanceStore,
                                                     std::optional<AgentApplicationDescriptionCatalog> applicationDescriptions)
    : binding_(std::move(binding)),
      host_(host),
      routes_(routes),
      clock_(clock),
      reportError_(std::move(reportError)),
      relay_(std::move(relay)),
      provenanceStore_(std::move(provenanceStore)),
      applicationDescriptions_(std::move(applicationDescriptions)) {}

void AgentRuntimeMediaRecovery::begin(const AgentRuntimeTurnCompletion& failed, std::weak_ptr<void> lifetime) {
  binding_.requireBusStrand();
  if (!host_.acceptsWork() || host_.isStopping() || !relay_) return;
  const auto found = routes_.find(failed.threadID);
  if (found == nullptr) return;
  auto route = *found;
  if (route.mediaRecovery || route.lateCompactCleanup || route.turn.pendingTurnContext) return;
  // The continuation is submitted from where the refused turn came from.
  route.mediaRecovery = AgentMediaRecoveryReservation{.failed = failed, .source = host_.turnSubmissionSource(failed)};
  routes_.commit(std::move(route));
  // The reservation is in place before the task first runs.
  tasks_.insert_or_assign(failed.threadID,
                          foundation::OwnedTask<void>(binding_.busStrand(), run(this, std::move(lifetime), failed)));
}

boost::asio::awaitable<void> AgentRuntimeMediaRecovery::closeLateCompactCleanup(const AgentMediaCompactCleanup& cleanup) {
  binding_.requireBusStrand();
  if (!relay_) co_return;
  AgentMediaRecoveryScope scope{cleanup.thread, cleanup.failedTurn};
  (void)co_await relay_->endMediaRecovery(std::move(scope), cleanup.epoch);
}

void AgentRuntimeMediaRecovery::cancelAll() {
  binding_.requireBusStrand();
  tasks_.clear();
}

boost::asio::awaitable<void> AgentRuntimeMediaRecovery::run(AgentRuntimeMediaRecovery* recovery,
                                                            std::weak_ptr<void> lifetime,
                                                            AgentRuntimeTurnCompletion failed) {
  // `recovery` lives as long as its owner, kept alive while the recovery runs.
  const auto alive = lifetime.lock();
  if (!alive) co_return;
  co_await recovery->perform(std::move(failed));
}

boost::asio::awaitable<void> AgentRuntimeMediaRecovery::perform(AgentRuntimeTurnCompletion failed) {
  binding_.requireBusStrand();
  const auto& threadID = failed.threadID;
  auto channel = co_await host_.openRecoveryChannel(threadID);
  if (!channel) {
    releaseReservation(failed);
    host_.unsubscribeThreadIfUnusedNow(threadID);
    co_return;
  }
  const auto channelID = (*channel)->id();
  const auto endEarly = [&]() -> boost::asio::awaitable<void> {
    releaseReservation(failed);
    co_await host_.closeOwnChannel(channelID);
  };

  if (auto idle = co_await confirmThreadIdle(failed, failed, channelID); !idle || !*idle) co_return co_await endEarly();
  if (!co_await host_.ensureRuntimeCredential()) co_return co_await endEarly();
  // Only the maker's service takes a recovery.
  auto service = co_await host_.turnModelServiceNow(threadID);
  const auto credential = host_.runtimeCredential();
  if (!service || *service != rawValue(ModelService::corvane) || !credential) co_return co_await endEarly();
  const auto epoch = co_await relay_->beginMediaRecovery(recoveryScopeOf(failed));
  if (!epoch) co_return co_await endEarly();
  if (const auto found = routes_.find(threadID); found != nullptr && found->mediaRecovery) {
    found->mediaRecovery->credential = *credential;
    routes_.notifyChanged();
  }
  const auto endRecoveryScope = [&]() -> boost::asio::awaitable<void> {
    co_await endScope(failed, *epoch);
    co_await endEarly();
  };

  if (!co_await awaitQuiescence(failed, failed)) co_return co_await endRecoveryScope();
  // The command path holds the compaction back for the user, re-checks the reservation and flags it running.
  VadedJSONValue compactionParams(VadedJSONObject{{"threadId", threadID.rawValue()}});
  const auto compaction =
      co_await host_.sendOwnCommand(AgentRuntimeMethod::threadCompactStart, std::move(compactionParams), channelID,
                                         threadID, clock_.continuousNow() + kCompactionRequestDeadline, std::nullopt);
  if (compaction) {
    const auto* accepted = compaction->ifObject();
    // Anything but {} is no acceptance; the compaction stays flagged, so its scope closes late.
    if (!accepted || !accepted->empty()) co_return co_await endRecoveryScope();
  } else if (!compaction.error().requestMayHaveExecuted()) {
    if (const auto found = routes_.find(threadID); found != nullptr && found->mediaRecovery) {
      found->mediaRecovery->compactRunning = false;
      routes_.notifyChanged();
    }
    co_return co_await endRecoveryScope();
  }

  const auto compactTurn = co_await awaitCompactionTurn(*channel, failed.turnID);
  if (!compactTurn) co_return co_await endRecoveryScope();
  const auto found = routes_.find(threadID);
  if (found != nullptr && found->mediaRecovery) {
    found->mediaRecovery->compactRunning = false;
    routes_.notifyChanged();
  }
  const auto last = found != nullptr ? found->turn.lastTurnCompletion : std::nullopt;
  if (!last || last->turnID != *compactTurn || last->status != AgentRuntimeTurnTerminalStatus::completed) {
    co_return co_await endRecoveryScope();
  }
  if (auto idle = co_await confirmThreadIdle(failed, *last, channelID); !idle || !*idle) {
    co_return co_await endRecoveryScope();
  }
  (void)co_await dispatchContinuationTurn(*last, failed, *epoch, channelID);
  co_await endRecoveryScope();
}

boost::asio::awaitable<void> AgentRuntimeMediaRecovery::endScope(const AgentRuntimeTurnCompletion& failed,
                                                                std::uint64_t epoch) {
  binding_.requireBusStrand();
  // After a restart the relay's scopes went with the launch.
  if (host_.runningGeneration() != failed.generation) co_return;
  const auto found = routes_.find(failed.threadID);
  if (found != nullptr && found->mediaRecovery && found->mediaRecovery->compactRunning) {
    // The compaction still runs: the scope is closed when its turn completes.
    auto route = *found;
    route.lateCompactCleanup = AgentMediaCompactCleanup{failed.threadID.rawValue(), failed.turnID.rawValue(), epoch,
                                                        route.mediaRecovery->compactTurnID};
    routes_.commit(std::move(route));
    co_return;
  }
  (void)co_await relay_->endMediaRecovery(recoveryScopeOf(failed), epoch);
}

}  // namespace wayfern
