#include "app/companion/presentation/room_making/companion_target_geometry_reservation.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/presentation/room_making/testing/room_making_test_values.hpp"

namespace wayfern::companion_room_making_tests {
namespace {

using Eligibility = CompanionTargetGeometryRestorationEligibility;
using Reason = CompanionTargetGeometryRestorationInvalidationReason;

const AppKitGlobalRect kOriginal = rect(100, 200, 1200, 800);
constexpr double kTolerance = 1.0;

struct AppliedChangeCase {
  std::string name;
  AppKitGlobalRect applied;
  // None: no reservation.
  std::optional<Eligibility> position;
  std::optional<Eligibility> width;
};

TEST(CompanionTargetGeometryReservationTest, RecordsOnlyTheComponentsThatChangedBeyondTheTolerance) {
  const Eligibility eligible = Eligibility::eligible{};
  const Eligibility notAdjusted = Eligibility::notAdjusted{};
  const AppliedChangeCase cases[] = {
      {"exactly the tolerance in x and width", rect(101, 200, 1199, 800), std::nullopt, std::nullopt},
      {"x 1.5 to the left", rect(98.5, 200, 1200, 800), eligible, notAdjusted},
      {"width shrunk at the same x", rect(100, 200, 900, 800), notAdjusted, eligible},
      {"shrunk and moved", rect(40, 200, 900, 800), eligible, eligible},
      {"only the vertical origin and height", rect(100, 150, 1200, 700), std::nullopt, std::nullopt},
  };
  const WindowSnapshot snapshot = snapshotAt(WindowObservationID::random(), 3, kOriginal);
  for (const AppliedChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reservation =
        CompanionTargetGeometryReservation::fromAppliedChange(kActivation, snapshot, kOriginal, c.applied, kTolerance,
                                                              kAcknowledgedAt);
    ASSERT_EQ(reservation.has_value(), c.position.has_value());
    if (!reservation) continue;
    EXPECT_EQ(reservation->positionEligibility, *c.position);
    EXPECT_EQ(reservation->widthEligibility, *c.width);
    EXPECT_EQ(reservation->activationContext, kActivation);
    EXPECT_EQ(reservation->observationID, snapshot.observationID);
    EXPECT_EQ(reservation->identity, snapshot.identity);
    EXPECT_EQ(reservation->originalFrame, kOriginal);
    EXPECT_EQ(reservation->expectedAppliedFrame, c.applied);
  }
}

struct UpkeepCase {
  std::string name;
  AppKitGlobalRect applied;  // the change the reservation was recorded from
  AppKitGlobalRect seen;     // the frame of the later snapshot, revision 9
  Eligibility position;
  Eligibility width;
};

TEST(CompanionTargetGeometryReservationTest, UpkeepInvalidatesOnlyEligibleComponentsThatMovedWithoutACommand) {
  const Eligibility eligible = Eligibility::eligible{};
  const Eligibility notAdjusted = Eligibility::notAdjusted{};
  const AppKitGlobalRect shrunk = rect(100, 200, 900, 800);
  const AppKitGlobalRect moved = rect(40, 200, 1200, 800);
  const UpkeepCase cases[] = {
      {"shrunk target moved by the user", shrunk, rect(300, 260, 900, 800), notAdjusted, eligible},
      {"shrunk target resized by the user", shrunk, rect(100, 200, 950, 800), notAdjusted,
       Eligibility::invalidated{Reason::uncommandedWidthChange{900, 950, 9}}},
      {"moved target moved up by 2", moved, rect(40, 202, 1200, 800),
       Eligibility::invalidated{Reason::uncommandedPositionChange{{{40, 200}}, {{40, 202}}, 9}}, notAdjusted},
      {"moved target moved up by exactly the tolerance", moved, rect(41, 201, 1200, 800), eligible, notAdjusted},
      {"moved target resized", moved, rect(40, 200, 1000, 700), eligible, notAdjusted},
      {"shrunk and moved, both changed", rect(40, 200, 900, 800), rect(0, 200, 880, 800),
       Eligibility::invalidated{Reason::uncommandedPositionChange{{{40, 200}}, {{0, 200}}, 9}},
       Eligibility::invalidated{Reason::uncommandedWidthChange{900, 880, 9}}},
  };
  const WindowObservationID observation = WindowObservationID::random();
  for (const UpkeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reservation = *CompanionTargetGeometryReservation::fromAppliedChange(
        kActivation, snapshotAt(observation, 3, kOriginal), kOriginal, c.applied, kTolerance, kAcknowledgedAt);
    const auto reconciled = reconciledGeometryReservation(reservation, snapshotAt(observation, 9, c.seen), kTolerance);
    ASSERT_TRUE(reconciled.has_value());
    EXPECT_EQ(reconciled->positionEligibility, c.position);
    EXPECT_EQ(reconciled->widthEligibility, c.width);
  }
}

// A snapshot processed after the change may still carry a frame observed before it: that frame is the
// target before the change, not the user's work, until evidence newer than the acknowledgement shows it.
TEST(CompanionTargetGeometryReservationTest, UpkeepTakesOnlyFramesObservedAfterTheAcknowledgementAsTheUsers) {
  using namespace std::chrono_literals;
  struct ObservedCase {
    std::string name;
    std::vector<std::chrono::system_clock::duration> evidenceAfterAcknowledgement;
    bool invalidates = false;
  };
  const ObservedCase cases[] = {
      {"observed before the acknowledgement", {-30ms}, false},
      {"observed at the acknowledgement", {0ms}, false},
      {"no evidence", {}, false},
      {"one source after it", {-30ms, 1ms}, true},
  };
  const WindowObservationID observation = WindowObservationID::random();
  const AppKitGlobalRect shrunk = rect(100, 200, 900, 800);
  const auto reservation = *CompanionTargetGeometryReservation::fromAppliedChange(
      kActivation, snapshotAt(observation, 3, kOriginal), kOriginal, shrunk, kTolerance, kEvidenceTime);
  for (const ObservedCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSnapshot later = snapshotAt(observation, 4, kOriginal);
    auto& candidate = std::get<WindowFact<WindowGeometry>::known>(later.geometry.value).candidate;
    candidate.evidence.clear();
    const WindowEvidenceSource sources[] = {WindowEvidenceSource::windowServer, WindowEvidenceSource::accessibility};
    for (std::size_t index = 0; index < c.evidenceAfterAcknowledgement.size(); ++index) {
      candidate.evidence.push_back(WindowEvidence::fresh(sources[index], WindowEvidenceReliability::authoritative,
                                                         kEvidenceTime + c.evidenceAfterAcknowledgement[index]));
    }
    const auto reconciled = reconciledGeometryReservation(reservation, later, kTolerance);
    ASSERT_TRUE(reconciled.has_value());
    const Eligibility widened = Eligibility::invalidated{Reason::uncommandedWidthChange{900, 1200, 4}};
    const Eligibility expected = c.invalidates ? widened : Eligibility{Eligibility::eligible{}};
    EXPECT_EQ(reconciled->widthEligibility, expected);
  }
}

TEST(CompanionTargetGeometryReservationTest, AnInvalidatedComponentStaysInvalidatedWithItsFirstReason) {
  const WindowObservationID observation = WindowObservationID::random();
  auto reservation = *CompanionTargetGeometryReservation::fromAppliedChange(
      kActivation, snapshotAt(observation, 3, kOriginal), kOriginal, rect(100, 200, 900, 800), kTolerance,
      kAcknowledgedAt);
  reservation =
      *reconciledGeometryReservation(reservation, snapshotAt(observation, 4, rect(100, 200, 950, 800)), kTolerance);
  // Back at the expected width, and then another width: the first invalidation holds.
  for (const AppKitGlobalRect& seen : {rect(100, 200, 900, 800), rect(100, 200, 700, 800)}) {
    reservation = *reconciledGeometryReservation(reservation, snapshotAt(observation, 5, seen), kTolerance);
  }
  EXPECT_EQ(reservation.widthEligibility,
            (Eligibility{Eligibility::invalidated{Reason::uncommandedWidthChange{900, 950, 4}}}));
}

TEST(CompanionTargetGeometryReservationTest, UpkeepRefusesSnapshotsOfAnotherRunOrWindowButIgnoresUnknownGeometry) {
  using Failure = CompanionTargetGeometryReservationFailure;
  const WindowObservationID observation = WindowObservationID::random();
  const auto reservation = *CompanionTargetGeometryReservation::fromAppliedChange(
      kActivation, snapshotAt(observation, 3, kOriginal), kOriginal, rect(100, 200, 900, 800), kTolerance,
      kAcknowledgedAt);

  const WindowObservationID other = WindowObservationID::random();
  EXPECT_EQ(reconciledGeometryReservation(reservation, snapshotAt(other, 4, kOriginal), kTolerance).error(),
            (Failure{Failure::observationChanged{observation, other}}));
  const WindowIdentity otherWindow{4712, 321};
  EXPECT_EQ(reconciledGeometryReservation(reservation, snapshotAt(observation, 4, kOriginal, otherWindow), kTolerance)
                .error(),
            (Failure{Failure::identityChanged{kTarget, otherWindow}}));

  // Geometry not known: nothing is checked, not even the run.
  WindowSnapshot conflicted = snapshotAt(other, 4, kOriginal);
  conflicted.geometry = WindowFact<WindowGeometry>::conflicted{
      {geometryCandidate(rect(0, 0, 500, 500)), geometryCandidate(rect(10, 0, 500, 500))}};
  EXPECT_EQ(reconciledGeometryReservation(reservation, conflicted, kTolerance), reservation);
  WindowSnapshot unavailable = snapshotAt(other, 4, kOriginal);
  unavailable.geometry = WindowFact<WindowGeometry>::notObserved();
  EXPECT_EQ(reconciledGeometryReservation(reservation, unavailable, kTolerance), reservation);
}

}  // namespace
}  // namespace wayfern::companion_room_making_tests
