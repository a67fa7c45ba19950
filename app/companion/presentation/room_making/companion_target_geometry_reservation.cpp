#include "app/companion/presentation/room_making/companion_target_geometry_reservation.hpp"

#include <algorithm>
#include <cmath>

namespace wayfern {

using Eligibility = CompanionTargetGeometryRestorationEligibility;
using InvalidationReason = CompanionTargetGeometryRestorationInvalidationReason;
using ReservationFailure = CompanionTargetGeometryReservationFailure;

bool differsBeyondTolerance(double first, double second, double tolerance) {
  return std::abs(first - second) > tolerance;
}

namespace {

Eligibility eligibleWhen(bool changed) {
  if (changed) return Eligibility::eligible{};
  return Eligibility::notAdjusted{};
}

AppKitGlobalPoint originOf(const AppKitGlobalRect& frame) { return {{frame.rawValue.minX(), frame.rawValue.minY()}}; }

}  // namespace

std::optional<CompanionTargetGeometryReservation> CompanionTargetGeometryReservation::fromAppliedChange(
    const CompanionActivationContext& activationContext, const WindowSnapshot& snapshot,
    const AppKitGlobalRect& original, const AppKitGlobalRect& applied, double tolerance,
    std::chrono::system_clock::time_point acknowledgedAt) {
  const bool positionChanged = differsBeyondTolerance(original.rawValue.minX(), applied.rawValue.minX(), tolerance);
  const bool widthChanged =
      differsBeyondTolerance(original.rawValue.standardizedWidth(), applied.rawValue.standardizedWidth(), tolerance);
  if (!positionChanged && !widthChanged) return std::nullopt;
  return CompanionTargetGeometryReservation{
      activationContext, snapshot.observationID,        snapshot.identity,         original,
      applied,           eligibleWhen(positionChanged), eligibleWhen(widthChanged), acknowledgedAt};
}

CompanionTargetGeometryReservation CompanionTargetGeometryReservation::invalidatingUncommandedChanges(
    const AppKitGlobalRect& seen, std::uint64_t revision, double tolerance) const {
  CompanionTargetGeometryReservation updated = *this;
  const GeometryRect& expected = expectedAppliedFrame.rawValue;
  if (positionEligibility.isEligible() && (differsBeyondTolerance(seen.rawValue.minX(), expected.minX(), tolerance) ||
                                           differsBeyondTolerance(seen.rawValue.minY(), expected.minY(), tolerance))) {
    updated.positionEligibility = Eligibility::invalidated{
        InvalidationReason::uncommandedPositionChange{originOf(expectedAppliedFrame), originOf(seen), revision}};
  }
  if (widthEligibility.isEligible() &&
      differsBeyondTolerance(seen.rawValue.standardizedWidth(), expected.standardizedWidth(), tolerance)) {
    updated.widthEligibility = Eligibility::invalidated{InvalidationReason::uncommandedWidthChange{
        expected.standardizedWidth(), seen.rawValue.standardizedWidth(), revision}};
  }
  return updated;
}

std::expected<void, ReservationFailure> CompanionTargetGeometryReservation::checkBelongs(
    const WindowSnapshot& snapshot) const {
  if (observationID != snapshot.observationID) {
    return std::unexpected(ReservationFailure::observationChanged{observationID, snapshot.observationID});
  }
  if (identity != snapshot.identity) {
    return std::unexpected(ReservationFailure::identityChanged{identity, snapshot.identity});
  }
  return {};
}

std::expected<CompanionTargetGeometryReservation, ReservationFailure> reconciledGeometryReservation(
    const CompanionTargetGeometryReservation& reservation, const WindowSnapshot& snapshot, double tolerance) {
  const auto* known = std::get_if<WindowFact<WindowGeometry>::known>(&snapshot.geometry.value);
  if (known == nullptr) return reservation;
  if (auto belongs = reservation.checkBelongs(snapshot); !belongs) return std::unexpected(belongs.error());
  const bool seenAfterChange = std::ranges::any_of(known->candidate.evidence, [&](const WindowEvidence& evidence) {
    return evidence.observedAt > reservation.acknowledgedAt;
  });
  if (!seenAfterChange) return reservation;
  return reservation.invalidatingUncommandedChanges(known->candidate.value.frame, snapshot.revision, tolerance);
}

}  // namespace wayfern
