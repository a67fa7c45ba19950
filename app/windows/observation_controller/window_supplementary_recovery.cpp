// Recovery of failed supplementary sources: the accessibility source's facts are withdrawn when it
// fails, and a transient failure is retried on the next application activation, a bounded number of times.
#include <algorithm>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "app/windows/observation_controller/controller_step_cancellation.hpp"
#include "app/windows/observation_controller/window_observation_controller.hpp"

namespace wayfern {

using RecoveryFailure = WindowObservationSupplementarySourceFailure;
using RecoveryEvent = WindowObservationControllerEvent;

void WindowObservationController::markSupplementaryFactsUnavailable(WindowEvidenceSource source) {
  if (source != WindowEvidenceSource::accessibility) return;
  const WindowEvidence evidence =
      WindowEvidence::fresh(source, WindowEvidenceReliability::authoritative, std::chrono::system_clock::now());
  std::vector<WindowObservation> observations;
  for (const WindowObservedFactKind kind : {WindowObservedFactKind::geometry, WindowObservedFactKind::lifecycle}) {
    observations.push_back({identity_,
                            WindowObservedFact::unavailable{
                                kind, source, WindowSourceUnavailabilityReason::observationStreamEnded{source}},
                            WindowEvidenceBundle(evidence)});
  }
  applyObservationBatch(*WindowObservationBatch::make(std::move(observations)));
}

bool WindowObservationController::isTransientSupplementaryFailure(const RecoveryFailure& failure) {
  const WindowObservationSourceError* error = nullptr;
  if (const auto* startup = std::get_if<RecoveryFailure::observationStartup>(&failure.value)) error = &startup->error;
  if (const auto* runtime = std::get_if<RecoveryFailure::observationRuntime>(&failure.value)) error = &runtime->error;
  if (!error) return false;
  const auto* accessibility = std::get_if<WindowObservationSourceError::accessibility>(&error->value);
  if (!accessibility) return false;
  const auto isTransientCode = [](const AccessibilityFailureCode& code) {
    using Code = AccessibilityFailureCode::Case;
    return code == Code::illegalArgument || code == Code::invalidUIElement || code == Code::cannotComplete;
  };
  using AX = AccessibilityObservationFailure;
  const AX::Case& ax = accessibility->failure.value;
  if (std::holds_alternative<AX::targetElementMissing>(ax)) return true;
  if (const auto* read = std::get_if<AX::attributeRead>(&ax)) return isTransientCode(read->code);
  if (const auto* read = std::get_if<AX::elementIdentityRead>(&ax)) return isTransientCode(read->code);
  if (const auto* incomplete = std::get_if<AX::windowEnumerationIncomplete>(&ax)) {
    return !incomplete->failures.empty() && std::ranges::all_of(incomplete->failures, isTransientCode);
  }
  return false;
}

void WindowObservationController::scheduleSupplementaryRecovery() {
  if (state_ != State::running) return;
  for (const auto& configuration : observationSources_) {
    const WindowEvidenceSource source = configuration.source->evidenceSource();
    if (configuration.requirement != WindowObservationSourceRequirement::supplementary ||
        source != WindowEvidenceSource::accessibility || !recoverableSupplementarySources_.contains(source) ||
        supplementaryRecoveryTasks_.contains(source)) {
      continue;
    }
    supplementaryRecoveryTasks_.insert_or_assign(
        source, spawn(runSupplementaryRecovery(weak_from_this(), clock_, source, configuration)));
  }
}

boost::asio::awaitable<void> WindowObservationController::runSupplementaryRecovery(
    WeakController weak, foundation::Clock& clock, WindowEvidenceSource source,
    WindowObservationSourceConfiguration configuration) {
  int attempts = 0;
  for (const auto delay : kRecoveryDelays) {
    try {
      co_await clock.sleepUntilContinuous(clock.continuousNow() + delay);
    } catch (const boost::system::system_error& error) {
      if (error.code() != boost::asio::error::operation_aborted) throw;
      break;
    }
    auto controller = weak.lock();
    if (CONTROLLER_STEP_CANCELLED() || !controller || controller->state_ != State::running ||
        !controller->recoverableSupplementarySources_.contains(source)) {
      break;
    }
    auto outcome = co_await controller->startObservationSource(configuration);
    if (!outcome) {
      if (!CONTROLLER_STEP_CANCELLED() && controller->state_ == State::running) {
        controller->terminateWithFinalEvent(RecoveryEvent::failed{std::move(outcome).error()});
      }
      break;
    }
    if (*outcome != SourceStartOutcome::supplementaryFailureReported) break;
    // The failure of this attempt was reported as an incident already.
    if (++attempts == static_cast<int>(std::size(kRecoveryDelays))) {
      if (!CONTROLLER_STEP_CANCELLED() && controller->state_ == State::running) {
        controller->deliver(RecoveryEvent::supplementaryRecoveryExhausted{source, attempts});
      }
      break;
    }
  }
  if (auto controller = weak.lock()) controller->supplementaryRecoveryTasks_.erase(source);
}

}  // namespace wayfern
