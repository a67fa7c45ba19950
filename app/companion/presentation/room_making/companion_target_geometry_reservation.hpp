#pragma once
// The room the companion made beside its target window: the target's frame before the change, the frame
// the change left it in, and for the position and the width apart whether that component is still the
// companion's to give back on close. A component the user changed since is never given back.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>

#include "app/companion/model/identity/companion_activation_context.hpp"
#include "app/companion/presentation/room_making/companion_target_geometry_reservation_failure.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

// Why a component is no longer the companion's: it moved without a command. revision: the snapshot's
// that showed it (or the latest snapshot's, for a fresh read on close).
struct CompanionTargetGeometryRestorationInvalidationReason {
  OBSERVATION_CASE(uncommandedPositionChange, AppKitGlobalPoint expected; AppKitGlobalPoint actual;
                   std::uint64_t revision = 0;);
  OBSERVATION_CASE(uncommandedWidthChange, double expected = 0; double actual = 0; std::uint64_t revision = 0;);
  OBSERVATION_CASES(CompanionTargetGeometryRestorationInvalidationReason, uncommandedPositionChange,
                    uncommandedWidthChange);
};

// Moves only from eligible to invalidated.
struct CompanionTargetGeometryRestorationEligibility {
  OBSERVATION_CASE(invalidated, CompanionTargetGeometryRestorationInvalidationReason reason =
                                    CompanionTargetGeometryRestorationInvalidationReason::uncommandedPositionChange{};);
  // The companion did not change this component.
  OBSERVATION_CASE(notAdjusted, );
  // The companion changed it and nobody changed it since.
  OBSERVATION_CASE(eligible, );
  OBSERVATION_CASES(CompanionTargetGeometryRestorationEligibility, invalidated, notAdjusted, eligible);

  bool isEligible() const { return std::holds_alternative<eligible>(value); }
};

// "Differs" throughout: the absolute difference is greater than the tolerance; a difference equal to it
// is no difference.
bool differsBeyondTolerance(double first, double second, double tolerance);

struct CompanionTargetGeometryReservation {
  CompanionActivationContext activationContext;
  WindowObservationID observationID;
  WindowIdentity identity;
  AppKitGlobalRect originalFrame;
  AppKitGlobalRect expectedAppliedFrame;
  CompanionTargetGeometryRestorationEligibility positionEligibility =
      CompanionTargetGeometryRestorationEligibility::notAdjusted{};
  CompanionTargetGeometryRestorationEligibility widthEligibility =
      CompanionTargetGeometryRestorationEligibility::notAdjusted{};
  // Wall clock, as evidence is stamped: when the change was acknowledged. A frame observed no later than
  // this shows the target as it was before the change, however late its snapshot is processed.
  std::chrono::system_clock::time_point acknowledgedAt{};

  // The reservation of a change from `original` to `applied`, made with `snapshot` and acknowledged at
  // `acknowledgedAt`: a component is eligible when it differs (minimum x for the position, width for the
  // width; the vertical origin and the height are not looked at). None when neither differs.
  static std::optional<CompanionTargetGeometryReservation> fromAppliedChange(
      const CompanionActivationContext& activationContext, const WindowSnapshot& snapshot,
      const AppKitGlobalRect& original, const AppKitGlobalRect& applied, double tolerance,
      std::chrono::system_clock::time_point acknowledgedAt);

  // The eligible components that `seen` no longer has as expected become invalidated, with `revision`:
  // the position when the minimum x or the minimum y differs, the width when the width differs.
  CompanionTargetGeometryReservation invalidatingUncommandedChanges(const AppKitGlobalRect& seen,
                                                                    std::uint64_t revision, double tolerance) const;

  // That `snapshot` belongs to the observation and window the reservation was made with.
  std::expected<void, CompanionTargetGeometryReservationFailure> checkBelongs(const WindowSnapshot& snapshot) const;

  friend bool operator==(const CompanionTargetGeometryReservation&,
                         const CompanionTargetGeometryReservation&) = default;
};

// Upkeep for one presented snapshot: a snapshot without a known geometry changes nothing; one of another
// observation or window fails and leaves the reservation as it was; a geometry with no evidence observed
// after the acknowledgement changes nothing (it is the frame from before the change, not the user's);
// otherwise the uncommanded changes it shows are invalidated.
std::expected<CompanionTargetGeometryReservation, CompanionTargetGeometryReservationFailure>
reconciledGeometryReservation(const CompanionTargetGeometryReservation& reservation, const WindowSnapshot& snapshot,
                              double tolerance);

}  // namespace wayfern
