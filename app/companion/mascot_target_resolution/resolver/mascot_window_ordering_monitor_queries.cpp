#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor_queries.hpp"

#include <chrono>
#include <limits>

namespace wayfern {

MascotWindowOrderingQueries::MascotWindowOrderingQueries(MascotTargetEvaluationHost& host)
    : MascotWindowOrderingQueries(host, foundation::Uuid::random(), 0) {}

MascotWindowOrderingQueries::MascotWindowOrderingQueries(MascotTargetEvaluationHost& host, foundation::Uuid scopeID,
                                                         std::uint64_t lastSequence)
    : host_(host), scopeID_(scopeID), lastSequence_(lastSequence) {}

std::optional<MascotWindowOrderingQueryContext> MascotWindowOrderingQueries::makeOrderingQuery(
    std::int32_t processID, MascotWindowOrderingQueryValidationScope scope) {
  const auto& selection = host_.currentSelection();
  if (!selection) {
    host_.failTerminal(MascotTargetResolutionFailure::evaluationStateMissingBeforeSelection{
        MascotTargetEvaluationTrigger::windowOrderingChanged});
    return std::nullopt;
  }
  if (selection->frontmostProcessID != processID) {
    host_.failTerminal(
        MascotTargetResolutionFailure::selectionFrontmostProcessMismatch{selection->frontmostProcessID, processID});
    return std::nullopt;
  }
  if (lastSequence_ == std::numeric_limits<std::uint64_t>::max()) {
    host_.failTerminal(MascotTargetResolutionFailure::windowOrderingQuerySequenceExhausted{scopeID_});
    return std::nullopt;
  }
  ++lastSequence_;
  latestQueryID_ = MascotWindowOrderingQueryID{scopeID_, lastSequence_};
  return MascotWindowOrderingQueryContext{*latestQueryID_, processID, selection->evaluation, std::move(scope)};
}

std::optional<MascotWindowOrderingQueryDiscardReason> MascotWindowOrderingQueries::validateOrderingQuery(
    const MascotWindowOrderingQueryContext& query) const {
  const auto& application = host_.currentApplication();
  if (!application || application->processID != query.processID) {
    std::optional<std::int32_t> actual;
    if (application) actual = application->processID;
    return MascotWindowOrderingQueryDiscardReason::frontmostApplicationChanged{query.processID, actual};
  }
  const auto& selection = host_.currentSelection();
  std::optional<MascotSelectionID> currentSelectionID;
  std::optional<MascotTargetEvaluationID> currentEvaluationID;
  if (selection) {
    currentSelectionID = selection->id;
    currentEvaluationID = selection->evaluation.id;
  }
  if (currentSelectionID != query.evaluation.selectionID) {
    return MascotWindowOrderingQueryDiscardReason::selectionChanged{query.evaluation.selectionID,
                                                                    currentSelectionID};
  }
  if (latestQueryID_ != query.id) {
    return MascotWindowOrderingQueryDiscardReason::superseded{query.id, latestQueryID_};
  }
  if (const auto* evaluation = std::get_if<MascotWindowOrderingQueryValidationScope::evaluation>(&query.scope.value);
      evaluation && currentEvaluationID != evaluation->id) {
    return MascotWindowOrderingQueryDiscardReason::evaluationChanged{evaluation->id, currentEvaluationID};
  }
  return std::nullopt;
}

void MascotWindowOrderingQueries::reportOrderingQueryDiscard(const MascotWindowOrderingQueryContext& query,
                                                             MascotWindowOrderingQueryDiscardReason reason) {
  host_.publishIncident(MascotTargetResolutionEvent::windowOrderingQueryDiscarded{MascotWindowOrderingQueryIncident{
      query.id, query.processID, query.evaluation, std::move(reason), std::chrono::system_clock::now()}});
}

bool MascotWindowOrderingQueries::discardIfStale(const MascotWindowOrderingQueryContext& query) {
  auto stale = validateOrderingQuery(query);
  if (stale) reportOrderingQueryDiscard(query, std::move(*stale));
  return stale.has_value();
}

}  // namespace wayfern
