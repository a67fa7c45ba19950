#pragma once
// Stamps and events the resolution tests share: evaluation contexts of one resolver's scopes, addressed by
// their sequences, and the resolver's events for them.
#include <cstdint>

#include "app/companion/mascot_target_resolution/mascot_target_resolution_event.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_state.hpp"
#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern::testing {

// The scopes of one resolver. The raw value of a stamp follows from its sequence, so a test can name the
// same stamp twice.
struct MascotStampScopes {
  foundation::Uuid selectionScope = foundation::Uuid::random();
  foundation::Uuid evaluationScope = foundation::Uuid::random();
  foundation::Uuid rawSeed = foundation::Uuid::random();

  MascotSelectionID selection(std::uint64_t sequence) const { return {raw(sequence, 1), selectionScope, sequence}; }
  MascotTargetEvaluationID evaluation(std::uint64_t sequence) const {
    return {raw(sequence, 2), evaluationScope, sequence};
  }
  MascotTargetEvaluationContext context(
      std::uint64_t selectionSequence, std::uint64_t evaluationSequence,
      MascotTargetEvaluationTrigger trigger = MascotTargetEvaluationTrigger::frontmostApplicationChanged) const {
    return {evaluation(evaluationSequence), selection(selectionSequence), trigger};
  }

 private:
  foundation::Uuid raw(std::uint64_t sequence, std::uint8_t kind) const {
    auto bytes = rawSeed.bytes();
    bytes[0] ^= kind;
    for (int index = 0; index < 8; ++index) bytes[8 + index] ^= static_cast<std::uint8_t>(sequence >> (8 * index));
    return foundation::Uuid(bytes);
  }
};

inline MascotResolvedWindowTarget resolvedTargetFor(const MascotTargetEvaluationContext& context,
                                                    WindowIdentity identity = {812, 4410}) {
  return {context,
          identity,
          MascotTargetApplicationBasis::workspace{identity.processID},
          WindowEvidenceBundle(evidenceOf(WindowEvidenceSource::windowServer)),
          MascotFullscreenWindowFrameResolution::unavailable{MascotFullscreenWindowFrameFailure::seedMissing{identity}},
          std::nullopt};
}

inline MascotTargetResolutionEvent evaluatingEvent(const MascotTargetEvaluationContext& context) {
  return MascotTargetResolutionEvent::evaluating{context};
}
inline MascotTargetResolutionEvent resolvedEvent(const MascotTargetEvaluationContext& context) {
  return MascotTargetResolutionEvent::resolved{resolvedTargetFor(context)};
}
inline MascotTargetResolutionEvent unavailableEvent(const MascotTargetEvaluationContext& context) {
  return MascotTargetResolutionEvent::unavailable{
      context, MascotTargetUnavailableReason::noFrontmostApplication{}, {evidenceOf(WindowEvidenceSource::workspace)}};
}
inline MascotTargetResolutionEvent conflictedEvent(const MascotTargetEvaluationContext& context) {
  return MascotTargetResolutionEvent::conflicted{
      context, MascotTargetConflict::focusedProcessDoesNotMatchFrontmost{
                   4410, evidenceOf(WindowEvidenceSource::workspace),
                   {{90, 77}, evidenceOf(WindowEvidenceSource::accessibility)}}};
}
inline MascotTargetResolutionEvent failedEvent(const MascotTargetEvaluationContext& context,
                                               MascotTargetEvaluationFailureDisposition disposition) {
  return MascotTargetResolutionEvent::evaluationFailed{
      context, MascotTargetResolutionFailure::orderingMonitorClockFailure{}, disposition};
}
inline MascotTargetResolutionEvent failedBeforeSelectionEvent() {
  return MascotTargetResolutionEvent::failedBeforeSelection{MascotTargetResolutionFailure::orderingMonitorClockFailure{}};
}

// States compare by phase, evaluation and, for the failed ones, issue and disposition: a resolved target
// holds an evidence bundle, which has no equality.
inline bool sameState(const MascotTargetResolutionState& left, const MascotTargetResolutionState& right) {
  using State = MascotTargetResolutionState;
  if (left.phase() != right.phase() || left.evaluationContext() != right.evaluationContext()) return false;
  if (const auto* failed = std::get_if<State::failedBeforeSelection>(&left.value))
    return failed->issue == std::get<State::failedBeforeSelection>(right.value).issue;
  if (const auto* failed = std::get_if<State::evaluationFailed>(&left.value)) {
    const auto& other = std::get<State::evaluationFailed>(right.value);
    return failed->issue == other.issue && failed->disposition == other.disposition;
  }
  return true;
}

}  // namespace wayfern::testing
