#include "app/companion/presentation/room_making/companion_close_geometry_restore.hpp"

#include "app/companion/presentation/room_making/companion_target_frame_rules.hpp"

namespace wayfern {

using Reservation = CompanionTargetGeometryReservation;
using ReservationFailure = CompanionTargetGeometryReservationFailure;

std::expected<CompanionCloseGeometryRestorePlan, ReservationFailure> planCloseGeometryRestore(
    const Reservation& reservation, const std::optional<WindowSnapshot>& latestSnapshot,
    std::uint64_t reservedAtRevision, double tolerance) {
  if (!latestSnapshot) {
    return std::unexpected(ReservationFailure::geometryUnavailable{WindowFactUnavailableReason::notObserved{}, {}});
  }
  const auto frame = knownTargetFrame(*latestSnapshot);
  if (!frame) return std::unexpected(frame.error());
  if (auto belongs = reservation.checkBelongs(*latestSnapshot); !belongs) return std::unexpected(belongs.error());
  Reservation updated = latestSnapshot->revision <= reservedAtRevision
                            ? reservation
                            : reservation.invalidatingUncommandedChanges(*frame, latestSnapshot->revision, tolerance);
  const bool positionDue = updated.positionEligibility.isEligible();
  const bool widthDue = updated.widthEligibility.isEligible();
  return CompanionCloseGeometryRestorePlan{std::move(updated), positionDue, widthDue};
}

namespace {

using Eligibility = CompanionTargetGeometryRestorationEligibility;
using InvalidationReason = CompanionTargetGeometryRestorationInvalidationReason;
using Component = CompanionTargetGeometryRestorationComponent;

bool differs(double first, double second, double tolerance) { return differsBeyondTolerance(first, second, tolerance); }

bool differs(const AppKitGlobalPoint& first, const AppKitGlobalPoint& second, double tolerance) {
  return differs(first.rawValue.x, second.rawValue.x, tolerance) ||
         differs(first.rawValue.y, second.rawValue.y, tolerance);
}

// The same judgement for either component: `reserved` is the component's value in the reservation's
// expected applied frame, `operationExpected` what the operation was told to find, `actual` what it found.
template <class ExpectedMismatch, class NotConfirmed, class Invalidation, class Value>
std::expected<Reservation, ReservationFailure> resolveRead(const Reservation& reservation,
                                                           Eligibility Reservation::*eligibility, Component component,
                                                           Value reserved, Value operationExpected, Value actual,
                                                           std::uint64_t revision, double tolerance) {
  if (!(reservation.*eligibility).isEligible()) {
    return std::unexpected(ReservationFailure::restorationInvalidated{component});
  }
  if (differs(operationExpected, reserved, tolerance)) {
    return std::unexpected(ExpectedMismatch{reserved, operationExpected});
  }
  if (differs(actual, reserved, tolerance)) {
    Reservation updated = reservation;
    updated.*eligibility = Eligibility::invalidated{Invalidation{reserved, actual, revision}};
    return updated;
  }
  return std::unexpected(NotConfirmed{reserved, actual});
}

}  // namespace

std::expected<Reservation, ReservationFailure> resolveFreshRead(
    const Reservation& reservation,
    const CompanionTargetWindowGeometryOperationFailure::restorePositionPreconditionMismatch& read,
    std::uint64_t revision, double tolerance) {
  const GeometryRect& expected = reservation.expectedAppliedFrame.rawValue;
  return resolveRead<ReservationFailure::freshReadExpectedPositionMismatch,
                     ReservationFailure::freshReadPositionChangeNotConfirmed,
                     InvalidationReason::uncommandedPositionChange>(
      reservation, &Reservation::positionEligibility, Component::position,
      AppKitGlobalPoint{{expected.minX(), expected.minY()}}, read.expectedPosition, read.actualPosition, revision,
      tolerance);
}

std::expected<Reservation, ReservationFailure> resolveFreshRead(
    const Reservation& reservation,
    const CompanionTargetWindowGeometryOperationFailure::restoreWidthPreconditionMismatch& read, std::uint64_t revision,
    double tolerance) {
  return resolveRead<ReservationFailure::freshReadExpectedWidthMismatch,
                     ReservationFailure::freshReadWidthChangeNotConfirmed, InvalidationReason::uncommandedWidthChange>(
      reservation, &Reservation::widthEligibility, Component::width,
      reservation.expectedAppliedFrame.rawValue.standardizedWidth(), read.expectedWidth, read.actualWidth, revision,
      tolerance);
}

}  // namespace wayfern
