#include "app/companion/presentation/room_making/companion_target_frame_rules.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/companion/presentation/room_making/companion_failed_geometry_operation.hpp"
#include "app/companion/presentation/room_making/testing/room_making_test_values.hpp"

namespace wayfern::companion_room_making_tests {
namespace {

using ReservationFailure = CompanionTargetGeometryReservationFailure;
using Kind = CompanionTargetGeometryAdjustmentKind;
using std::chrono::milliseconds;

TEST(CompanionTargetFrameRulesTest, KnownTargetFrameNamesEveryConflictingCandidateOrTheUnavailableReason) {
  const WindowSnapshot known = snapshotAt(WindowObservationID::random(), 2, rect(10, 20, 640, 480));
  EXPECT_EQ(knownTargetFrame(known), rect(10, 20, 640, 480));

  WindowSnapshot conflicted = known;
  conflicted.geometry = WindowFact<WindowGeometry>::conflicted{{geometryCandidate(rect(10, 20, 640, 480)),
                                                                geometryCandidate(rect(12, 20, 640, 480)),
                                                                geometryCandidate(rect(14, 20, 640, 480))}};
  EXPECT_EQ(knownTargetFrame(conflicted).error(),
            (ReservationFailure{ReservationFailure::geometryConflicted{
                {rect(10, 20, 640, 480), rect(12, 20, 640, 480), rect(14, 20, 640, 480)}}}));

  WindowSnapshot closed = known;
  const WindowEvidence evidence = testing::evidenceOf(WindowEvidenceSource::windowServer);
  closed.geometry = WindowFact<WindowGeometry>::unavailable{WindowFactUnavailableReason::targetClosed{}, {evidence}};
  EXPECT_EQ(knownTargetFrame(closed).error(), (ReservationFailure{ReservationFailure::geometryUnavailable{
                                                  WindowFactUnavailableReason::targetClosed{}, {evidence}}}));
}

struct FramesMatchCase {
  std::string name;
  AppKitGlobalRect other;
  bool matches = false;
};

TEST(CompanionTargetFrameRulesTest, FramesMatchWhenEveryComponentIsWithinTheTolerance) {
  const AppKitGlobalRect frame = rect(100, 200, 800, 600);
  const FramesMatchCase cases[] = {
      {"identical", frame, true},
      {"every component off by exactly the tolerance", rect(101, 199, 801, 599), true},
      {"x beyond", rect(101.5, 200, 800, 600), false},
      {"y beyond", rect(100, 198.5, 800, 600), false},
      {"width beyond", rect(100, 200, 801.5, 600), false},
      {"height beyond", rect(100, 200, 800, 602), false},
  };
  for (const FramesMatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(framesMatch(frame, c.other, 1.0), c.matches);
  }
}

struct AdjustedComponentsCase {
  std::string name;
  Kind kind;
  AppKitGlobalRect observed;
  bool accepted = false;
};

TEST(CompanionTargetFrameRulesTest, AnAdjustmentMayChangeOnlyItsOwnComponent) {
  const AppKitGlobalRect original = rect(100, 200, 1200, 800);
  const AdjustedComponentsCase cases[] = {
      {"shrink changed the width", Kind::shrinkWidth, rect(100, 200, 902, 800), true},
      {"shrink also changed the height by 3", Kind::shrinkWidth, rect(100, 200, 900, 803), false},
      {"shrink also moved x", Kind::shrinkWidth, rect(98, 200, 900, 800), false},
      {"shrink with y off by the tolerance", Kind::shrinkWidth, rect(100, 201, 900, 800), true},
      {"move changed x", Kind::moveLeft, rect(20, 200, 1200, 800), true},
      {"move also changed the width", Kind::moveLeft, rect(20, 200, 1190, 800), false},
      {"move also changed y", Kind::moveLeft, rect(20, 230, 1200, 800), false},
  };
  for (const AdjustedComponentsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompanionTargetGeometryAdjustment adjustment{original, rect(0, 0, 1, 1), c.kind};
    const auto verified = verifyAdjustedComponents(adjustment, c.observed, 1.0);
    EXPECT_EQ(verified.has_value(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(verified.error(), (ReservationFailure{ReservationFailure::initialAdjustmentMutatedUnexpectedComponents{
                                      c.kind, original, c.observed}}));
    }
  }
}

struct ConfirmationCase {
  std::string name;
  WindowFact<WindowGeometry> geometry;
  bool confirms = false;
};

TEST(CompanionTargetFrameRulesTest, ASnapshotConfirmsOnlyTheExactGeometryWithEvidenceNewerThanTheAcknowledgement) {
  const auto acknowledgedAt = kEvidenceTime;
  const AppKitGlobalRect frame = rect(100, 200, 900, 800);
  const WindowGeometry expected = geometryCandidate(frame).value;
  using Fact = WindowFact<WindowGeometry>;
  auto candidate = [&](const AppKitGlobalRect& at, std::chrono::system_clock::duration after) {
    return geometryCandidate(at, acknowledgedAt + after);
  };
  auto noEvidence = geometryCandidate(frame, acknowledgedAt + milliseconds(5));
  noEvidence.evidence.clear();
  auto otherDisplay = candidate(frame, milliseconds(5));
  otherDisplay.value.displayID = 2;
  const ConfirmationCase cases[] = {
      {"exact, evidence after", Fact::known{candidate(frame, milliseconds(1))}, true},
      {"exact, evidence at the acknowledgement", Fact::known{candidate(frame, milliseconds(0))}, false},
      {"exact, evidence before", Fact::known{candidate(frame, -milliseconds(1))}, false},
      {"exact, without evidence", Fact::known{noEvidence}, false},
      {"frame a quarter point off", Fact::known{candidate(rect(100.25, 200, 900, 800), milliseconds(5))}, false},
      {"another display", Fact::known{otherDisplay}, false},
      {"conflicted, the second candidate matches",
       Fact::conflicted{{candidate(rect(0, 0, 500, 500), milliseconds(5)), candidate(frame, milliseconds(5))}}, true},
      {"conflicted, none matches",
       Fact::conflicted{{candidate(rect(0, 0, 500, 500), milliseconds(5)), candidate(frame, -milliseconds(5))}}, false},
      {"unavailable", Fact::notObserved(), false},
  };
  for (const ConfirmationCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSnapshot snapshot = snapshotAt(WindowObservationID::random(), 4, frame);
    snapshot.geometry = c.geometry;
    EXPECT_EQ(snapshotConfirmsGeometry(snapshot, expected, acknowledgedAt), c.confirms);
  }
}

// The operator read the change back at `readBack`; the observation reduced the window server's events
// for it, usually while the operator still waited, so their evidence may be older than the acknowledgement.
TEST(CompanionTargetFrameRulesTest, ASnapshotConfirmsAChangeReadBackElsewhereByItsFrameWhateverItsEvidencesAge) {
  const auto acknowledgedAt = kEvidenceTime;
  const AppKitGlobalRect readBack = rect(100, 200, 463, 800);
  using Fact = WindowFact<WindowGeometry>;
  auto candidate = [&](const AppKitGlobalRect& at, std::chrono::system_clock::duration after) {
    return geometryCandidate(at, acknowledgedAt + after);
  };
  auto noEvidence = candidate(readBack, -milliseconds(200));
  noEvidence.evidence.clear();
  const AppKitGlobalRect passedThrough = rect(100, 200, 330, 800);
  const ConfirmationCase cases[] = {
      {"the read-back frame, seen while the operator waited", Fact::known{candidate(readBack, -milliseconds(200))},
       true},
      {"the read-back frame, seen after", Fact::known{candidate(readBack, milliseconds(1))}, true},
      {"half a point from the read-back frame, seen before",
       Fact::known{candidate(rect(100, 200, 463.5, 800), -milliseconds(200))}, true},
      {"another frame, seen while the operator waited", Fact::known{candidate(passedThrough, -milliseconds(200))},
       false},
      {"another frame, seen after", Fact::known{candidate(passedThrough, milliseconds(1))}, true},
      {"the read-back frame without evidence", Fact::known{noEvidence}, false},
      {"conflicted, the second candidate the read-back frame",
       Fact::conflicted{{candidate(passedThrough, -milliseconds(5)), candidate(readBack, -milliseconds(5))}}, true},
      {"unavailable", Fact::notObserved(), false},
  };
  for (const ConfirmationCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSnapshot snapshot = snapshotAt(WindowObservationID::random(), 4, readBack);
    snapshot.geometry = c.geometry;
    // What the snapshot's decision presents: the geometry of the candidate it holds.
    const auto* known = std::get_if<Fact::known>(&c.geometry.value);
    const auto* conflicted = std::get_if<Fact::conflicted>(&c.geometry.value);
    const WindowGeometry expected = known        ? known->candidate.value
                                    : conflicted ? conflicted->candidates.back().value
                                                 : geometryCandidate(readBack).value;
    EXPECT_EQ(snapshotConfirmsReadBackChange(snapshot, expected, readBack, acknowledgedAt, 1.0), c.confirms);
  }
}

struct FailedOperationCase {
  std::string name;
  CompanionTargetWindowGeometryOperationFailure failure;
  CompanionFailedGeometryOperationResolution resolution;
};

TEST(CompanionTargetFrameRulesTest, AFailedOperationIsUnchangedAwaitedOrTerminalByItsCase) {
  using Failure = CompanionTargetWindowGeometryOperationFailure;
  using Resolution = CompanionFailedGeometryOperationResolution;
  const AppKitGlobalRect original = rect(100, 200, 1200, 800);
  const AppKitGlobalRect requested = rect(100, 200, 900, 800);
  const FailedOperationCase cases[] = {
      {"refused write",
       Failure::attributeWrite{kTarget, CompanionTargetGeometryAttribute::size,
                               AccessibilityFailureCode::Case::apiDisabled},
       Resolution::resolveUnchanged{original}},
      {"read back at the original within the tolerance",
       Failure::postconditionMismatch{requested, rect(100.5, 200, 1200.5, 800)},
       Resolution::resolveUnchanged{rect(100.5, 200, 1200.5, 800)}},
      {"read back elsewhere", Failure::postconditionMismatch{requested, rect(100, 200, 950, 800)},
       Resolution::awaitObservation{rect(100, 200, 950, 800)}},
      {"cancelled", Failure::cancelled{}, Resolution::fail{}},
      {"frame changed before the write", Failure::frameChanged{original, rect(0, 0, 10, 10)}, Resolution::fail{}},
  };
  for (const FailedOperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolveFailedGeometryOperation(c.failure, {original, requested, Kind::shrinkWidth}, 1.0), c.resolution);
  }
}

}  // namespace
}  // namespace wayfern::companion_room_making_tests
