#include "app/companion/model/target_work/companion_target_window_geometry_operation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "app/companion/model/target_work/companion_target_geometry_write.hpp"

namespace wayfern {
namespace companion_target_window_geometry_operation_test {

using Intent = CompanionTargetWindowGeometryIntent;
using Failure = CompanionTargetWindowGeometryOperationFailure;
using Change = CompanionTargetGeometryChange;
constexpr double kTolerance = 1.0;

AppKitGlobalRect rect(double x, double y, double width, double height) { return {{x, y, width, height}}; }

CompanionTargetWindowGeometryOperation operation(Intent intent, AppKitGlobalRect expected, AppKitGlobalRect requested) {
  return {CompanionTargetWindowOperationID::random(),
          SurfaceID::random(),
          {foundation::Uuid::random(), foundation::Uuid::random()},
          {WindowObservationID::random(), {5120, 77}, 9, {6}},
          expected,
          requested,
          intent};
}

TEST(CompanionTargetWindowGeometryAcknowledgement, AnswersOnlyItsOperationForItsSnapshot) {
  using AckFailure = CompanionTargetWindowGeometryAcknowledgementFailure;
  const auto op = operation(Intent::reserveWidth, rect(0, 0, 900, 700), rect(0, 0, 500, 700));
  const auto fitting = CompanionTargetWindowGeometryAcknowledgement::answering(op, rect(0, 0, 500.5, 700));
  const auto otherOperation = CompanionTargetWindowOperationID::random();
  const auto otherRun = WindowObservationID::random();
  struct Case {
    const char* name;
    std::function<void(CompanionTargetWindowGeometryAcknowledgement&)> change;
    std::optional<AckFailure> refusal;
  };
  const Case cases[] = {
      {"as answered", [](auto&) {}, std::nullopt},
      {"another operation and observation",
       [&](auto& a) {
         a.operationID = otherOperation;
         a.observationID = otherRun;
       },
       AckFailure::operationMismatch{op.id, otherOperation}},
      {"another observation and window",
       [&](auto& a) {
         a.observationID = otherRun;
         a.identity = {5121, 77};
       },
       AckFailure::observationMismatch{op.snapshotToken.observationID, otherRun}},
      {"another process", [](auto& a) { a.identity = {5120, 78}; }, AckFailure::identityMismatch{{5120, 77}, {5120, 78}}},
      {"another baseline", [](auto& a) { a.baselineGeometryRevision = {7}; },
       AckFailure::baselineGeometryRevisionMismatch{{6}, {7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ack = fitting;
    c.change(ack);
    auto checked = ack.validate(op);
    if (c.refusal) {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), *c.refusal);
    } else {
      EXPECT_TRUE(checked);
    }
  }
}

TEST(CompanionTargetWindowGeometryAcknowledgement, TellsWhetherALaterSnapshotHasSeenTheChange) {
  using ObservationFailure = CompanionTargetWindowGeometryObservationFailure;
  constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
  auto op = operation(Intent::moveWindowGroup, rect(0, 0, 900, 700), rect(40, 0, 900, 700));
  op.snapshotToken.geometryRevision = {kTopBit};
  const auto ack = CompanionTargetWindowGeometryAcknowledgement::answering(op, rect(40, 0, 900, 700));
  const auto otherRun = WindowObservationID::random();
  struct Case {
    const char* name;
    WindowObservationID observation;
    WindowIdentity identity;
    std::uint64_t geometryRevision;
    std::expected<bool, ObservationFailure> answer;
  };
  const Case cases[] = {
      {"the baseline itself", ack.observationID, ack.identity, kTopBit, false},
      {"one newer", ack.observationID, ack.identity, kTopBit + 1, true},
      {"the largest", ack.observationID, ack.identity, std::numeric_limits<std::uint64_t>::max(), true},
      {"one older", ack.observationID, ack.identity, kTopBit - 1,
       std::unexpected(ObservationFailure(ObservationFailure::geometryRevisionDecreased{{kTopBit}, {kTopBit - 1}}))},
      {"another observation of another window", otherRun, {1, 77}, kTopBit + 1,
       std::unexpected(ObservationFailure(ObservationFailure::observationMismatch{ack.observationID, otherRun}))},
      {"another window", ack.observationID, {1, 77}, kTopBit - 1,
       std::unexpected(ObservationFailure(ObservationFailure::identityMismatch{ack.identity, {1, 77}}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSnapshot snapshot = WindowSnapshot::initial(c.observation, c.identity);
    snapshot.geometryRevision = {c.geometryRevision};
    EXPECT_EQ(ack.validateObservation(snapshot), c.answer);
  }
}

// Each row: the intent with its expected and requested frames, the frame the operator reads, and either the
// frame it writes with the one component that changes, or the refusal.
TEST(CompanionTargetGeometryWrite, AppliesEachIntentsPreconditionWithinTheTolerance) {
  const auto original = rect(100, 200, 900, 700);
  const auto shrunk = rect(100, 200, 500, 700);
  const auto movedLeft = rect(-300, 200, 900, 700);
  struct Row {
    const char* name;
    Intent intent;
    AppKitGlobalRect expected;
    AppKitGlobalRect requested;
    AppKitGlobalRect current;
    std::optional<AppKitGlobalRect> written;
    std::optional<Change> change;
    std::optional<Failure> refusal;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      {"reserve width", Intent::reserveWidth, original, shrunk, original, shrunk, Change::size, {}},
      {"reserve width, frame off by the tolerance", Intent::reserveWidth, original, shrunk, rect(101, 199, 901, 699),
       shrunk, Change::size, {}},
      {"reserve width, frame off by more", Intent::reserveWidth, original, shrunk, rect(100, 200, 901.5, 700), {}, {},
       Failure::frameChanged{original, rect(100, 200, 901.5, 700)}},
      {"reserve position", Intent::reservePosition, original, movedLeft, original, movedLeft, Change::position, {}},
      {"reserve position, target moved meanwhile", Intent::reservePosition, original, movedLeft, rect(100, 260, 900, 700),
       {}, {}, Failure::frameChanged{original, rect(100, 260, 900, 700)}},
      {"move with the panel", Intent::moveWindowGroup, original, rect(130, 180, 900, 700), rect(100.5, 200, 900, 700),
       rect(130, 180, 900, 700), Change::position, {}},
      {"move asking for another size too", Intent::moveWindowGroup, original, rect(130, 180, 950, 700), original,
       rect(130, 180, 950, 700), {}, Failure::compoundFrameMutationUnsupported{original, rect(130, 180, 950, 700)}},
      {"restore width on a target moved since", Intent::restoreWidth, shrunk, original, rect(40, 260, 500, 700),
       rect(40, 260, 900, 700), Change::size, {}},
      {"restore width after the user resized", Intent::restoreWidth, shrunk, original, rect(100, 200, 640, 700), {}, {},
       Failure::restoreWidthPreconditionMismatch{500, 640, rect(100, 200, 640, 700)}},
      {"restore position keeps the current height and vertical position", Intent::restorePosition, movedLeft, original,
       rect(-300, 200.8, 900, 650), rect(100, 200.8, 900, 650), Change::position, {}},
      {"restore position after the user moved it", Intent::restorePosition, movedLeft, original,
       rect(-280, 200, 900, 700), {}, {},
       Failure::restorePositionPreconditionMismatch{{{-300, 200}}, {{-280, 200}}, rect(-280, 200, 900, 700)}},
      {"requested within the tolerance of the current frame", Intent::reserveWidth, original, rect(100, 200, 899.2, 700),
       original, rect(100, 200, 899.2, 700), Change::none, {}},
      {"a frame read as not a number", Intent::reserveWidth, original, shrunk, rect(100, nan, 900, 700), {}, {},
       Failure::frameChanged{original, rect(100, nan, 900, 700)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto op = operation(row.intent, row.expected, row.requested);
    auto written = companionTargetFrameToWrite(op, row.current, kTolerance);
    if (written) {
      ASSERT_TRUE(row.written) << "a write where a refusal was due";
      EXPECT_EQ(*written, *row.written);
      auto change = companionTargetGeometryChange(row.current, *written, kTolerance);
      if (row.change) {
        EXPECT_EQ(change, *row.change);
      } else {
        ASSERT_FALSE(change);
        EXPECT_EQ(change.error(), *row.refusal);
      }
    } else if (row.refusal && !row.written) {
      // NaN frames never compare equal, so the failure is checked field by field where one is involved.
      const auto* changed = std::get_if<Failure::frameChanged>(&written.error().value);
      if (changed && std::isnan(changed->actual.rawValue.y)) {
        EXPECT_EQ(changed->expected, original);
      } else {
        EXPECT_EQ(written.error(), *row.refusal);
      }
    } else {
      ADD_FAILURE() << "refused where a write was due";
    }
  }
}

TEST(CompanionTargetGeometryWrite, ChecksTheFrameReadBackAgainstTheOneWritten) {
  const auto written = rect(100, 200, 500, 700);
  EXPECT_TRUE(checkCompanionTargetGeometryPostcondition(written, rect(101, 199, 499, 701), kTolerance));
  for (const auto& readBack : {rect(102, 200, 500, 700), rect(100, 200, 500, 698.9)}) {
    auto checked = checkCompanionTargetGeometryPostcondition(written, readBack, kTolerance);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), Failure(Failure::postconditionMismatch{written, readBack}));
  }
}

}  // namespace companion_target_window_geometry_operation_test
}  // namespace wayfern
