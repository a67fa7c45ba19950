// What the controller does with one event a source reported: validate and reduce batches, pass on
// geometry interactions, end with the window or its process, and end with a final event.
#include <map>
#include <utility>

#include "app/windows/observation_controller/window_observation_controller.hpp"

namespace wayfern {

using HandledEvent = WindowObservationEvent;
using BatchFailure = WindowObservationBatchValidationFailure;
using FinalEvent = WindowObservationControllerEvent;
using HandlingFailure = WindowObservationControllerFailure;

void WindowObservationController::handleObservationEvent(HandledEvent event, WindowEvidenceSource source) {
  if (state_ != State::running) return;
  if (auto* observed = std::get_if<HandledEvent::observed>(&event.value)) {
    if (auto valid = validateObservationBatch(observed->batch, source); !valid) {
      terminateWithFinalEvent(FinalEvent::failed{HandlingFailure::observationBatch{source, std::move(valid).error()}});
      return;
    }
    applyObservationBatch(observed->batch);
  } else if (auto* interaction = std::get_if<HandledEvent::geometryInteraction>(&event.value)) {
    // Only the accessibility source reports moves and resizes.
    if (interaction->identity != identity_ || interaction->evidence.source != source ||
        source != WindowEvidenceSource::accessibility) {
      terminateWithInvalidPayload(source);
      return;
    }
    deliver(FinalEvent::targetGeometryInteraction{interaction->kind, interaction->evidence});
  } else if (auto* closed = std::get_if<HandledEvent::targetClosed>(&event.value)) {
    if (closed->identity != identity_) return terminateWithInvalidPayload(source);
    finishLifecycle(WindowLifecycle::closed, closed->evidence);
  } else if (auto* terminated = std::get_if<HandledEvent::processTerminated>(&event.value)) {
    if (terminated->processID != identity_.processID) return terminateWithInvalidPayload(source);
    finishLifecycle(WindowLifecycle::processTerminated, terminated->evidence);
  }
  // `sourceFailed` is the source loop's to handle.
}

void WindowObservationController::terminateWithInvalidPayload(WindowEvidenceSource source) {
  terminateWithFinalEvent(
      FinalEvent::failed{HandlingFailure::observation{source, WindowObservationSourceError::invalidPayload{source}}});
}

std::expected<void, BatchFailure> WindowObservationController::validateObservationBatch(
    const WindowObservationBatch& batch, WindowEvidenceSource source) const {
  std::map<WindowObservedFactKind, int> firstIndexOf;
  int index = 0;
  for (const WindowObservation& observation : batch.observations()) {
    const WindowObservedFactKind kind = observation.fact.kind();
    if (observation.identity != identity_) {
      return std::unexpected(BatchFailure::identityMismatch{index, identity_, observation.identity});
    }
    std::vector<WindowEvidenceSource> sources = observation.evidence.sources();
    if (sources != std::vector<WindowEvidenceSource>{source}) {
      return std::unexpected(BatchFailure::evidenceSourceMismatch{index, kind, source, std::move(sources)});
    }
    if (const auto* unavailable = std::get_if<WindowObservedFact::unavailable>(&observation.fact.value);
        unavailable && unavailable->source != source) {
      return std::unexpected(BatchFailure::unavailableSourceMismatch{index, kind, source, unavailable->source});
    }
    const auto [first, inserted] = firstIndexOf.try_emplace(kind, index);
    if (!inserted) return std::unexpected(BatchFailure::duplicateFact{kind, first->second, index});
    ++index;
  }
  return {};
}

void WindowObservationController::applyObservationBatch(const WindowObservationBatch& batch) {
  auto next = reducer_.reduce(snapshot_, batch);
  if (!next) {
    terminateWithFinalEvent(FinalEvent::failed{HandlingFailure::reduction{std::move(next).error()}});
    return;
  }
  snapshot_ = std::move(*next);
  deliver(FinalEvent::snapshot{snapshot_});
}

void WindowObservationController::finishLifecycle(WindowLifecycle lifecycle, WindowEvidence evidence) {
  if (lifecycle != WindowLifecycle::closed && lifecycle != WindowLifecycle::processTerminated) {
    terminateWithFinalEvent(FinalEvent::failed{HandlingFailure::nonTerminalLifecycleFinishRequested{lifecycle}});
    return;
  }
  std::vector<WindowObservation> observations;
  observations.push_back(
      {identity_, WindowObservedFact::lifecycle{lifecycle}, WindowEvidenceBundle(std::move(evidence))});
  auto next = reducer_.reduce(snapshot_, *WindowObservationBatch::make(std::move(observations)));
  if (!next) {
    terminateWithFinalEvent(FinalEvent::failed{HandlingFailure::reduction{std::move(next).error()}});
    return;
  }
  snapshot_ = std::move(*next);
  if (lifecycle == WindowLifecycle::closed) {
    terminateWithFinalEvent(FinalEvent::targetClosed{snapshot_});
  } else {
    terminateWithFinalEvent(FinalEvent::processTerminated{snapshot_});
  }
}

void WindowObservationController::terminateWithFinalEvent(FinalEvent event) {
  if (state_ != State::running) return;
  state_ = State::finished;
  if (eventMailbox_) {
    // A final event moves the pending interaction and snapshot in ahead of itself; the reader drains them.
    deliver(std::move(event));
    eventMailbox_->markFinished();
  }
  cancelAllTasks();
}

}  // namespace wayfern
