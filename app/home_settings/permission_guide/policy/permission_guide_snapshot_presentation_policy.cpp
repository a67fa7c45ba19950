#include "app/home_settings/permission_guide/policy/permission_guide_snapshot_presentation_policy.hpp"

#include <optional>
#include <utility>

namespace wayfern {
namespace {

using PresentationDecision = PermissionGuideSnapshotPresentationDecision;
using PresentationFailure = PermissionGuideSnapshotPresentationFailure;
using PresentationOutcome = std::expected<PresentationDecision, PresentationFailure>;

template <class Value>
std::vector<WindowEvidence> evidenceOfAllCandidates(std::span<const WindowFactCandidate<Value>> candidates) {
  std::vector<WindowEvidence> evidence;
  for (const auto& candidate : candidates) {
    evidence.insert(evidence.end(), candidate.evidence.begin(), candidate.evidence.end());
  }
  return evidence;
}

// The window server no longer holds a record of the window: what a close looks like from there, often
// before the accessibility source reports the close itself.
bool isWindowServerRecordMissing(const WindowFactUnavailableReason& reason) {
  const auto* withdrawn = std::get_if<WindowFactUnavailableReason::sourceUnavailable>(&reason.value);
  return withdrawn != nullptr &&
         std::holds_alternative<WindowSourceUnavailabilityReason::windowServerRecordMissing>(withdrawn->reason.value);
}

// The rules shared by every fact that is not known: not observed waits, and so does a window the window
// server has lost (the panel hides until the close is reported or the record returns); a closed target
// ends the guide; any other reason is a failure.
PresentationOutcome unavailableFactOutcome(WindowObservedFactKind kind, const WindowIdentity& identity,
                                       const WindowFactUnavailableReason& reason,
                                       const std::vector<WindowEvidence>& evidence) {
  if (std::holds_alternative<WindowFactUnavailableReason::notObserved>(reason.value) ||
      isWindowServerRecordMissing(reason)) {
    return PresentationDecision::awaiting{PermissionGuideSnapshotAwaitingReason::fact{kind, reason}};
  }
  if (std::holds_alternative<WindowFactUnavailableReason::targetClosed>(reason.value)) {
    return PresentationDecision::terminate{PermissionGuideTerminationReason::targetClosed};
  }
  return std::unexpected(PresentationFailure::factUnavailable{kind, identity, reason, evidence});
}

// The outcome of a fact that is conflicted or unavailable, or none while it is known (its value decides).
template <class Value>
std::optional<PresentationOutcome> undecidedFactOutcome(const WindowFact<Value>& fact, WindowObservedFactKind kind,
                                                    const WindowIdentity& identity) {
  using Fact = WindowFact<Value>;
  if (const auto* conflicted = std::get_if<typename Fact::conflicted>(&fact.value)) {
    return std::unexpected(PresentationFailure::factConflict{
        kind, identity, evidenceOfAllCandidates(std::span<const WindowFactCandidate<Value>>(conflicted->candidates))});
  }
  if (const auto* unavailable = std::get_if<typename Fact::unavailable>(&fact.value)) {
    return unavailableFactOutcome(kind, identity, unavailable->reason, unavailable->evidence);
  }
  return std::nullopt;
}

template <class Value>
const Value& knownFactValue(const WindowFact<Value>& fact) {
  return std::get<typename WindowFact<Value>::known>(fact.value).candidate.value;
}

template <class Predicate>
std::optional<WindowGeometry> onlyGeometryWhere(std::span<const WindowFactCandidate<WindowGeometry>> candidates,
                                                Predicate&& evidenceQualifies) {
  const WindowFactCandidate<WindowGeometry>* found = nullptr;
  for (const auto& candidate : candidates) {
    bool qualifies = false;
    for (const auto& evidence : candidate.evidence) qualifies = qualifies || evidenceQualifies(evidence);
    if (!qualifies) continue;
    if (found != nullptr) return std::nullopt;
    found = &candidate;
  }
  if (found == nullptr) return std::nullopt;
  return found->value;
}

}  // namespace

std::expected<WindowGeometry, PermissionGuideSnapshotPresentationFailure>
PermissionGuideSnapshotPresentationPolicy::resolveConflictedGeometry(
    std::span<const WindowFactCandidate<WindowGeometry>> candidates, const WindowIdentity& identity) const {
  if (auto fromWindowServer = onlyGeometryWhere(candidates, [](const WindowEvidence& evidence) {
        return evidence.source == WindowEvidenceSource::windowServer;
      })) {
    return *std::move(fromWindowServer);
  }
  if (auto authoritative = onlyGeometryWhere(candidates, [](const WindowEvidence& evidence) {
        return evidence.reliability == WindowEvidenceReliability::authoritative;
      })) {
    return *std::move(authoritative);
  }
  return std::unexpected(PresentationFailure::factConflict{WindowObservedFactKind::geometry, identity,
                                               evidenceOfAllCandidates(candidates)});
}

std::expected<PermissionGuideSnapshotPresentationDecision, PermissionGuideSnapshotPresentationFailure>
PermissionGuideSnapshotPresentationPolicy::decision(const WindowSnapshot& snapshot,
                                                    bool isTargetApplicationActive) const {
  if (snapshot.revision == 0) {
    return PresentationDecision::awaiting{PermissionGuideSnapshotAwaitingReason::initialRevision{}};
  }
  const WindowIdentity& identity = snapshot.identity;

  if (auto outcome = undecidedFactOutcome(snapshot.lifecycle, WindowObservedFactKind::lifecycle, identity)) {
    return *std::move(outcome);
  }
  switch (knownFactValue(snapshot.lifecycle)) {
    case WindowLifecycle::live:
      break;
    case WindowLifecycle::minimized:
      return PresentationDecision::hidden{SurfaceHiddenReason::targetMinimized};
    case WindowLifecycle::closed:
      return PresentationDecision::terminate{PermissionGuideTerminationReason::targetClosed};
    case WindowLifecycle::processTerminated:
      return PresentationDecision::terminate{PermissionGuideTerminationReason::targetProcessTerminated};
  }

  if (auto outcome = undecidedFactOutcome(snapshot.spacePhase, WindowObservedFactKind::spacePhase, identity)) {
    return *std::move(outcome);
  }
  if (knownFactValue(snapshot.spacePhase) == DesktopSpacePhase::transitioning) {
    return PresentationDecision::hidden{SurfaceHiddenReason::spaceTransition};
  }

  if (auto outcome = undecidedFactOutcome(snapshot.visibility, WindowObservedFactKind::visibility, identity)) {
    return *std::move(outcome);
  }
  if (knownFactValue(snapshot.visibility) == WindowVisibility::notOrderedOnScreen || !isTargetApplicationActive) {
    return PresentationDecision::hidden{SurfaceHiddenReason::targetUnavailable};
  }

  using GeometryFact = WindowFact<WindowGeometry>;
  if (const auto* known = std::get_if<GeometryFact::known>(&snapshot.geometry.value)) {
    return PresentationDecision::present{known->candidate.value};
  }
  if (const auto* conflicted = std::get_if<GeometryFact::conflicted>(&snapshot.geometry.value)) {
    auto resolved = resolveConflictedGeometry(conflicted->candidates, identity);
    if (!resolved) return std::unexpected(std::move(resolved).error());
    return PresentationDecision::present{*std::move(resolved)};
  }
  const auto& unavailable = std::get<GeometryFact::unavailable>(snapshot.geometry.value);
  return unavailableFactOutcome(WindowObservedFactKind::geometry, identity, unavailable.reason, unavailable.evidence);
}

}  // namespace wayfern
