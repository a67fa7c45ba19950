#pragma once
// The rules of giving the target its room back on close: which components are still due against the
// latest snapshot, and what a fresh read of the operator (a precondition mismatch) means for one of them.
#include <cstdint>
#include <expected>
#include <optional>

#include "app/companion/model/target_work/companion_target_window_geometry_operation_failure.hpp"
#include "app/companion/presentation/room_making/companion_target_geometry_reservation.hpp"
#include "app/companion/presentation/room_making/companion_target_geometry_reservation_failure.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

struct CompanionCloseGeometryRestorePlan {
  // With the components the latest snapshot showed changed by the user invalidated.
  CompanionTargetGeometryReservation reservation;
  bool positionDue = false;
  bool widthDue = false;
  friend bool operator==(const CompanionCloseGeometryRestorePlan&, const CompanionCloseGeometryRestorePlan&) = default;
};

// No snapshot is geometryUnavailable (not observed, no evidence); then the target's known frame, the
// observation and the window, in that order. `reservedAtRevision`: the revision of the snapshot the
// reservation was made with; a snapshot no newer was read before the change landed and invalidates nothing.
std::expected<CompanionCloseGeometryRestorePlan, CompanionTargetGeometryReservationFailure> planCloseGeometryRestore(
    const CompanionTargetGeometryReservation& reservation, const std::optional<WindowSnapshot>& latestSnapshot,
    std::uint64_t reservedAtRevision, double tolerance);

// A value: the user changed the component since; the reservation marks it invalidated with `revision`
// and the component is skipped. A failure: the read contradicts the reservation or confirms no change.
std::expected<CompanionTargetGeometryReservation, CompanionTargetGeometryReservationFailure> resolveFreshRead(
    const CompanionTargetGeometryReservation& reservation,
    const CompanionTargetWindowGeometryOperationFailure::restorePositionPreconditionMismatch& read,
    std::uint64_t revision, double tolerance);
std::expected<CompanionTargetGeometryReservation, CompanionTargetGeometryReservationFailure> resolveFreshRead(
    const CompanionTargetGeometryReservation& reservation,
    const CompanionTargetWindowGeometryOperationFailure::restoreWidthPreconditionMismatch& read, std::uint64_t revision,
    double tolerance);

}  // namespace wayfern
