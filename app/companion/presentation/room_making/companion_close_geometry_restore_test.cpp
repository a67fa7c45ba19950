#include "app/companion/presentation/room_making/companion_close_geometry_restore.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "app/companion/presentation/room_making/companion_room_making_operations.hpp"
#include "app/companion/presentation/room_making/testing/room_making_test_values.hpp"

namespace wayfern::companion_room_making_tests {
namespace {

using Eligibility = CompanionTargetGeometryRestorationEligibility;
using Reason = CompanionTargetGeometryRestorationInvalidationReason;
using ReservationFailure = CompanionTargetGeometryReservationFailure;
using OperationFailure = CompanionTargetWindowGeometryOperationFailure;

const AppKitGlobalRect kBefore = rect(100, 200, 1200, 800);
// Shrunk to 900 and moved 60 to the left: both components are the companion's.
const AppKitGlobalRect kApplied = rect(40, 200, 900, 800);
const WindowObservationID kObservation = WindowObservationID::random();

CompanionTargetGeometryReservation bothComponentsReserved() {
  return *CompanionTargetGeometryReservation::fromAppliedChange(kActivation, snapshotAt(kObservation, 3, kBefore),
                                                                kBefore, kApplied, 1.0, kAcknowledgedAt);
}

struct DueCase {
  std::string name;
  AppKitGlobalRect seen;  // at revision 12
  bool positionDue = false;
  bool widthDue = false;
};

TEST(CompanionCloseGeometryRestoreTest, AComponentIsDueUnlessTheLatestSnapshotShowsTheUserChangedIt) {
  const DueCase cases[] = {
      {"untouched", kApplied, true, true},
      {"moved by 0.5", rect(40.5, 200.5, 900, 800), true, true},
      {"moved by 1.5", rect(41.5, 200, 900, 800), false, true},
      {"moved vertically by 1.5", rect(40, 198.5, 900, 800), false, true},
      {"resized", rect(40, 200, 1000, 800), true, false},
      {"moved and resized", rect(300, 200, 1000, 800), false, false},
  };
  for (const DueCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = planCloseGeometryRestore(bothComponentsReserved(), snapshotAt(kObservation, 12, c.seen), 0, 1.0);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->positionDue, c.positionDue);
    EXPECT_EQ(plan->widthDue, c.widthDue);
    EXPECT_EQ(plan->reservation.positionEligibility.isEligible(), c.positionDue);
    EXPECT_EQ(plan->reservation.widthEligibility.isEligible(), c.widthDue);
  }
}

TEST(CompanionCloseGeometryRestoreTest, TheInvalidationOfAUserChangeCarriesTheLatestSnapshotsRevision) {
  const auto plan =
      planCloseGeometryRestore(bothComponentsReserved(), snapshotAt(kObservation, 12, rect(300, 200, 1000, 800)),
                               0, 1.0);
  EXPECT_EQ(plan->reservation.positionEligibility,
            (Eligibility{Eligibility::invalidated{Reason::uncommandedPositionChange{{{40, 200}}, {{300, 200}}, 12}}}));
  EXPECT_EQ(plan->reservation.widthEligibility,
            (Eligibility{Eligibility::invalidated{Reason::uncommandedWidthChange{900, 1000, 12}}}));
}

TEST(CompanionCloseGeometryRestoreTest, ASnapshotNoNewerThanTheReservationsShowsNoUserChange) {
  const auto plan =
      planCloseGeometryRestore(bothComponentsReserved(), snapshotAt(kObservation, 12, rect(300, 200, 1000, 800)),
                               12, 1.0);
  ASSERT_TRUE(plan.has_value());
  EXPECT_TRUE(plan->positionDue);
  EXPECT_TRUE(plan->widthDue);
  EXPECT_EQ(plan->reservation, bothComponentsReserved());
}

TEST(CompanionCloseGeometryRestoreTest, APlanNeedsAKnownFrameOfTheReservationsOwnRunAndWindow) {
  const auto reservation = bothComponentsReserved();
  EXPECT_EQ(
      planCloseGeometryRestore(reservation, std::nullopt, 0, 1.0).error(),
      (ReservationFailure{ReservationFailure::geometryUnavailable{WindowFactUnavailableReason::notObserved{}, {}}}));
  WindowSnapshot conflicted = snapshotAt(kObservation, 4, kApplied);
  conflicted.geometry =
      WindowFact<WindowGeometry>::conflicted{{geometryCandidate(kApplied), geometryCandidate(rect(0, 0, 300, 300))}};
  EXPECT_EQ(planCloseGeometryRestore(reservation, conflicted, 0, 1.0).error(),
            (ReservationFailure{ReservationFailure::geometryConflicted{{kApplied, rect(0, 0, 300, 300)}}}));
  const WindowObservationID replaced = WindowObservationID::random();
  EXPECT_EQ(planCloseGeometryRestore(reservation, snapshotAt(replaced, 4, kApplied), 0, 1.0).error(),
            (ReservationFailure{ReservationFailure::observationChanged{kObservation, replaced}}));
  const WindowIdentity other{9, 9};
  EXPECT_EQ(planCloseGeometryRestore(reservation, snapshotAt(kObservation, 4, kApplied, other), 0, 1.0).error(),
            (ReservationFailure{ReservationFailure::identityChanged{kTarget, other}}));
}

using PositionRead = OperationFailure::restorePositionPreconditionMismatch;
using WidthRead = OperationFailure::restoreWidthPreconditionMismatch;

struct FreshReadCase {
  std::string name;
  std::variant<PositionRead, WidthRead> read;
  bool componentEligible = true;
  // When the read is a user change: the component's eligibility afterwards; else the failure.
  std::variant<Eligibility, ReservationFailure> result;
};

TEST(CompanionCloseGeometryRestoreTest, AFreshReadSkipsAUserChangeOfItsComponentAndFailsOnAnythingElse) {
  using Component = CompanionTargetGeometryRestorationComponent;
  const AppKitGlobalPoint reserved{{40, 200}};
  auto movedTo = [&](AppKitGlobalPoint actual) {
    return Eligibility{Eligibility::invalidated{Reason::uncommandedPositionChange{reserved, actual, 17}}};
  };
  const FreshReadCase cases[] = {
      {"user moved it", PositionRead{reserved, {{80, 200}}, kApplied}, true, movedTo({{80, 200}})},
      {"user moved it vertically", PositionRead{reserved, {{40, 230}}, kApplied}, true, movedTo({{40, 230}})},
      {"position read confirms no change", PositionRead{reserved, {{40.5, 200}}, kApplied}, true,
       ReservationFailure::freshReadPositionChangeNotConfirmed{reserved, {{40.5, 200}}}},
      {"operation expected another position", PositionRead{{{45, 200}}, {{80, 200}}, kApplied}, true,
       ReservationFailure::freshReadExpectedPositionMismatch{reserved, {{45, 200}}}},
      {"position no longer eligible", PositionRead{reserved, {{80, 200}}, kApplied}, false,
       ReservationFailure::restorationInvalidated{Component::position}},
      {"user resized it", WidthRead{900, 1010, kApplied}, true,
       Eligibility::invalidated{Reason::uncommandedWidthChange{900, 1010, 17}}},
      {"width read confirms no change", WidthRead{900, 901, kApplied}, true,
       ReservationFailure::freshReadWidthChangeNotConfirmed{900, 901}},
      {"operation expected another width", WidthRead{905, 1010, kApplied}, true,
       ReservationFailure::freshReadExpectedWidthMismatch{900, 905}},
      {"width no longer eligible", WidthRead{900, 1010, kApplied}, false,
       ReservationFailure::restorationInvalidated{Component::width}},
  };
  for (const FreshReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool position = std::holds_alternative<PositionRead>(c.read);
    auto reservation = bothComponentsReserved();
    auto& component = position ? reservation.positionEligibility : reservation.widthEligibility;
    if (!c.componentEligible) component = Eligibility::notAdjusted{};
    const auto resolved =
        std::visit([&](const auto& read) { return resolveFreshRead(reservation, read, 17, 1.0); }, c.read);
    if (const auto* failure = std::get_if<ReservationFailure>(&c.result)) {
      EXPECT_EQ(resolved, std::unexpected(*failure));
      continue;
    }
    ASSERT_TRUE(resolved.has_value());
    auto expected = reservation;
    (position ? expected.positionEligibility : expected.widthEligibility) = std::get<Eligibility>(c.result);
    EXPECT_EQ(*resolved, expected);
  }
}

TEST(CompanionCloseGeometryRestoreTest, OperationsCarryTheirIntentFramesAndTheSnapshotToken) {
  using Intent = CompanionTargetWindowGeometryIntent;
  const SurfaceID surface = SurfaceID::random();
  const WindowSnapshot snapshot = snapshotAt(kObservation, 21, kApplied);
  const auto reservation = bothComponentsReserved();
  const auto position = makeRestoreOperation(reservation, CompanionTargetGeometryRestorationComponent::position,
                                             snapshot, surface, kActivation);
  const auto width = makeRestoreOperation(reservation, CompanionTargetGeometryRestorationComponent::width, snapshot,
                                          surface, kActivation);
  const auto shrink = makeInitialGeometryOperation(
      {kBefore, rect(100, 200, 900, 800), CompanionTargetGeometryAdjustmentKind::shrinkWidth}, snapshot, surface,
      kActivation);
  const auto move =
      makeInitialGeometryOperation({kBefore, rect(40, 200, 1200, 800), CompanionTargetGeometryAdjustmentKind::moveLeft},
                                   snapshot, surface, kActivation);
  EXPECT_EQ(position.intent, Intent::restorePosition);
  EXPECT_EQ(width.intent, Intent::restoreWidth);
  EXPECT_EQ(shrink.intent, Intent::reserveWidth);
  EXPECT_EQ(move.intent, Intent::reservePosition);
  for (const auto* operation : {&position, &width}) {
    EXPECT_EQ(operation->expectedFrame, kApplied);
    EXPECT_EQ(operation->requestedFrame, kBefore);
  }
  EXPECT_EQ(shrink.expectedFrame, kBefore);
  EXPECT_EQ(shrink.requestedFrame, rect(100, 200, 900, 800));
  for (const auto* operation : {&position, &width, &shrink, &move}) {
    EXPECT_EQ(operation->surfaceID, surface);
    EXPECT_EQ(operation->targetContextID, kActivation.targetContextID());
    EXPECT_EQ(operation->snapshotToken, WindowSnapshotToken::of(snapshot));
  }
  EXPECT_NE(position.id, width.id);
  EXPECT_NE(shrink.id, move.id);
}

}  // namespace
}  // namespace wayfern::companion_room_making_tests
