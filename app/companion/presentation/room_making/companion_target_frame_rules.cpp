#include "app/companion/presentation/room_making/companion_target_frame_rules.hpp"

#include <algorithm>
#include <variant>

#include "app/companion/presentation/room_making/companion_target_geometry_reservation.hpp"

namespace wayfern {

using GeometryFact = WindowFact<WindowGeometry>;
using ReservationFailure = CompanionTargetGeometryReservationFailure;

std::expected<AppKitGlobalRect, ReservationFailure> knownTargetFrame(const WindowSnapshot& snapshot) {
  return std::visit(
      CaseVisitor{
          [](const GeometryFact::known& known) -> std::expected<AppKitGlobalRect, ReservationFailure> {
            return known.candidate.value.frame;
          },
          [](const GeometryFact::conflicted& conflicted) -> std::expected<AppKitGlobalRect, ReservationFailure> {
            ReservationFailure::geometryConflicted failure;
            for (const auto& candidate : conflicted.candidates)
              failure.candidateFrames.push_back(candidate.value.frame);
            return std::unexpected(failure);
          },
          [](const GeometryFact::unavailable& unavailable) -> std::expected<AppKitGlobalRect, ReservationFailure> {
            return std::unexpected(ReservationFailure::geometryUnavailable{unavailable.reason, unavailable.evidence});
          },
      },
      snapshot.geometry.value);
}

bool framesMatch(const AppKitGlobalRect& first, const AppKitGlobalRect& second, double tolerance) {
  const GeometryRect& a = first.rawValue;
  const GeometryRect& b = second.rawValue;
  return !differsBeyondTolerance(a.minX(), b.minX(), tolerance) &&
         !differsBeyondTolerance(a.minY(), b.minY(), tolerance) &&
         !differsBeyondTolerance(a.standardizedWidth(), b.standardizedWidth(), tolerance) &&
         !differsBeyondTolerance(a.standardizedHeight(), b.standardizedHeight(), tolerance);
}

std::expected<void, ReservationFailure> verifyAdjustedComponents(const CompanionTargetGeometryAdjustment& adjustment,
                                                                 const AppKitGlobalRect& observed, double tolerance) {
  const GeometryRect& original = adjustment.originalFrame.rawValue;
  const GeometryRect& seen = observed.rawValue;
  // The component the adjustment may change: the width of a shrink, the minimum x of a move.
  const bool otherHorizontalKept =
      adjustment.kind == CompanionTargetGeometryAdjustmentKind::shrinkWidth
          ? !differsBeyondTolerance(seen.minX(), original.minX(), tolerance)
          : !differsBeyondTolerance(seen.standardizedWidth(), original.standardizedWidth(), tolerance);
  const bool kept = otherHorizontalKept && !differsBeyondTolerance(seen.minY(), original.minY(), tolerance) &&
                    !differsBeyondTolerance(seen.standardizedHeight(), original.standardizedHeight(), tolerance);
  if (kept) return {};
  return std::unexpected(ReservationFailure::initialAdjustmentMutatedUnexpectedComponents{
      adjustment.kind, adjustment.originalFrame, observed});
}

namespace {

bool candidateHolds(const WindowFactCandidate<WindowGeometry>& candidate, const WindowGeometry& expected) {
  const WindowGeometry& value = candidate.value;
  return value.frame == expected.frame && value.screenFrame == expected.screenFrame &&
         value.visibleScreenFrame == expected.visibleScreenFrame && value.displayID == expected.displayID &&
         value.topRightDisplay == expected.topRightDisplay;
}

// Whether a candidate of the snapshot's geometry holds `expected` with evidence that `evidenceCounts`.
template <class EvidencePredicate>
bool snapshotHolds(const WindowSnapshot& snapshot, const WindowGeometry& expected, EvidencePredicate evidenceCounts) {
  const auto confirms = [&](const WindowFactCandidate<WindowGeometry>& candidate) {
    return candidateHolds(candidate, expected) && std::ranges::any_of(candidate.evidence, evidenceCounts);
  };
  return std::visit(CaseVisitor{
                        [&](const GeometryFact::known& known) { return confirms(known.candidate); },
                        [&](const GeometryFact::conflicted& conflicted) {
                          return std::ranges::any_of(conflicted.candidates, confirms);
                        },
                        [](const GeometryFact::unavailable&) { return false; },
                    },
                    snapshot.geometry.value);
}

}  // namespace

bool snapshotConfirmsGeometry(const WindowSnapshot& snapshot, const WindowGeometry& expected,
                              std::chrono::system_clock::time_point after) {
  return snapshotHolds(snapshot, expected,
                       [after](const WindowEvidence& evidence) { return evidence.observedAt > after; });
}

bool snapshotConfirmsReadBackChange(const WindowSnapshot& snapshot, const WindowGeometry& expected,
                                    const AppKitGlobalRect& acknowledgedFrame,
                                    std::chrono::system_clock::time_point acknowledgedAt, double tolerance) {
  if (snapshotConfirmsGeometry(snapshot, expected, acknowledgedAt)) return true;
  return framesMatch(expected.frame, acknowledgedFrame, tolerance) &&
         snapshotHolds(snapshot, expected, [](const WindowEvidence&) { return true; });
}

}  // namespace wayfern
