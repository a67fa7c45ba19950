// Recovery: every failure the coordinator cannot fix in place is recorded as an issue, which schedules a
// restart of target resolution with back-off (1 s, 2 s, then 5 s); a monitoring tick each second carries
// it out, parks everything while accessibility permission is missing, and ten healthy seconds forgive
// the attempts made so far. All times are on the continuous clock.
#include <algorithm>
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "app/companion/mascot_presentation/coordinator/mascot_presentation_coordinator.hpp"
#include "app/companion/mascot_presentation/coordinator/mascot_task_cancellation.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using RecoveryState = MascotPresentationRecoveryState;
using Issue = MascotPresentationRecoveryIssue;

bool helpsToRestart(const MascotTargetUnavailableReason& reason) {
  using Reason = MascotTargetUnavailableReason;
  if (std::holds_alternative<Reason::targetEvaluationFailed>(reason.value)) return true;
  const auto* fact = std::get_if<Reason::targetFactUnavailable>(&reason.value);
  if (!fact) return false;
  using FactReason = WindowFactUnavailableReason;
  return std::holds_alternative<FactReason::permissionDenied>(fact->reason.value) ||
         std::holds_alternative<FactReason::sourceFailed>(fact->reason.value) ||
         std::holds_alternative<FactReason::sourceUnavailable>(fact->reason.value);
}

}  // namespace

const MascotPresentationRecovery::automatic* MascotPresentationCoordinator::automaticRecovery() const {
  return std::get_if<MascotPresentationRecovery::automatic>(&given_.recovery.value);
}

void MascotPresentationCoordinator::setRecoveryState(MascotPresentationRecoveryState state) {
  if (published_.recoveryState == state) return;
  published_.recoveryState = state;
  observers_.notify(Field::recoveryState);
}

void MascotPresentationCoordinator::startRecoveryMonitoring() {
  if (!automaticRecovery() || recovery_.task) return;
  setRecoveryState(RecoveryState::monitoring);
  recovery_.task.emplace(executor_, runRecoveryMonitoring(weak_from_this()));
}

boost::asio::awaitable<void> MascotPresentationCoordinator::runRecoveryMonitoring(WeakCoordinator weak) {
  foundation::Clock* clock = nullptr;
  if (auto self = weak.lock()) clock = &self->clock_;
  if (!clock) co_return;
  for (;;) {
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
    try {
      co_await clock->sleepUntilContinuous(clock->continuousNow() + kRecoveryMonitoringPeriod);
    } catch (const boost::system::system_error& error) {
      if (isTaskCancellation(error)) co_return;
      throw;
    }
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
    auto self = weak.lock();
    if (!self) co_return;
    self->recoveryTick();
  }
}

void MascotPresentationCoordinator::recordRecoveryIssue(MascotPresentationRecoveryIssue issue) {
  const bool exhausted = std::holds_alternative<Issue::supplementaryRecoveryExhausted>(issue.value);
  published_.lastRecoveryIssue = std::move(issue);
  observers_.notify(Field::lastRecoveryIssue);
  recovery_.healthySince.reset();
  if (exhausted) recovery_.requiresNewGeneration = true;
  if (!recovery_.task || published_.recoveryState == RecoveryState::waitingForAccessibility) return;
  // A restart already due keeps its time.
  if (recovery_.nextRecoveryAt) return;
  recovery_.nextRecoveryAt = clock_.continuousNow() + recoveryBackOff(recovery_.attempts);
  setRecoveryState(RecoveryState::scheduled);
}

void MascotPresentationCoordinator::recordUnavailableReason(const MascotTargetUnavailableReason& reason) {
  if (helpsToRestart(reason)) recordRecoveryIssue(Issue::unavailable{reason});
}

void MascotPresentationCoordinator::markRecoveryHealthy() {
  if (!recovery_.task || !isRunning() || recovery_.requiresNewGeneration) return;
  recovery_.nextRecoveryAt.reset();
  if (!recovery_.healthySince) recovery_.healthySince = clock_.continuousNow();
  setRecoveryState(RecoveryState::monitoring);
}

void MascotPresentationCoordinator::recoveryTick() {
  const auto* automatic = automaticRecovery();
  if (!automatic || !recovery_.task) return;
  if (automatic->accessibilityAuthorization() == SystemPermissionAuthorization::notGranted) {
    enterWaitingForAccessibility();
    return;
  }
  const auto now = clock_.continuousNow();
  if (published_.recoveryState == RecoveryState::waitingForAccessibility) {
    // Permission is back: restart in this very tick.
    setRecoveryState(RecoveryState::scheduled);
    recovery_.nextRecoveryAt = now;
  }
  if (recovery_.healthySince && now - *recovery_.healthySince >= kRecoveryHealthyPeriod) recovery_.attempts = 0;
  if (!recovery_.nextRecoveryAt || now < *recovery_.nextRecoveryAt) return;

  recovery_.nextRecoveryAt.reset();
  setRecoveryState(RecoveryState::restarting);
  recovery_.attempts = std::min(recovery_.attempts + 1, kRecoveryAttemptCap);
  resetResolution();
  // A failed clean-up recorded an issue, which schedules the next attempt.
  if (!cleanUpOverlay()) return;
  recovery_.requiresNewGeneration = false;
  given_.surface->deactivateForRestart();
  std::shared_ptr<MascotTargetResolutionController> fresh = automatic->makeResolution();
  if (fresh != published_.targetResolution) {
    published_.targetResolution = std::move(fresh);
    observers_.notify(Field::targetResolution);
  }
  resolution_.handledState = MascotTargetResolutionState::idle{};
  observation_.attempt.reset();
  if (auto started = startTargetResolution(); !started) recordRecoveryIssue(Issue::start{started.error()});
}

bool MascotPresentationCoordinator::enterWaitingForAccessibility() {
  if (published_.recoveryState != RecoveryState::waitingForAccessibility) {
    resetResolution();
    given_.surface->deactivate();
    recovery_.nextRecoveryAt.reset();
    recovery_.healthySince.reset();
    setRecoveryState(RecoveryState::waitingForAccessibility);
  }
  // While permission is missing, every tick asks the presenter to clean up again.
  return cleanUpOverlay();
}

void MascotPresentationCoordinator::resetResolution() {
  resolution_.generationID = foundation::Uuid::random();
  releaseTask(resolution_.task);
  published_.targetResolution->stop();
  tearDownObservation();
  stopOcclusionMonitoring();
  resolution_.continuityTarget.reset();
  resolution_.handledState = MascotTargetResolutionState::finished{};
  setLifecycle(MascotPresentationCoordinatorLifecycle::finished);
  setConditionalVisibility(MascotConditionalVisibility::visible{});
}

bool MascotPresentationCoordinator::cleanUpOverlay() {
  if (auto removed = given_.overlayPresenter->removeOverlay(); !removed) {
    recordRecoveryIssue(Issue::cleanup{removed.error()});
    return false;
  }
  return true;
}

}  // namespace wayfern
