#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/presentation/bounded_calls/companion_bounded_collaborators.hpp"
#include "app/companion/presentation/coordinator/testing/companion_room_making_fixture.hpp"

namespace wayfern::companion_room_making_scenario_tests {
namespace {

using namespace std::chrono_literals;

// Shrunk and moved, both components the companion's.
class CompanionRestoreTest : public CompanionRoomMakingTest {
 protected:
  void SetUp() override {
    startAt(kCramped);
    ASSERT_EQ(reservation()->expectedAppliedFrame, kCrampedMoved);
    made = targetWork.zurirevi->operations.size();
  }
  // The operations sent on close.
  std::vector<Intent> restoring() const {
    const std::vector<Intent> all = intents();
    return {all.begin() + static_cast<std::ptrdiff_t>(made), all.end()};
  }
  std::size_t made = 0;
};

struct UserChangeCase {
  std::string name;
  AppKitGlobalRect seen;  // where the user left the target before the close
  CloseOutcome outcome;
  std::vector<Intent> restoring;
};

class CompanionRestoreAfterUserChangeTest : public CompanionRestoreTest,
                                            public ::testing::WithParamInterface<UserChangeCase> {};

TEST_P(CompanionRestoreAfterUserChangeTest, GivesBackOnlyWhatTheUserLeftAlone) {
  const UserChangeCase& c = GetParam();
  observeFreshlyAt(c.seen);
  EXPECT_EQ(stop(), c.outcome);
  EXPECT_EQ(restoring(), c.restoring);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionRestoreAfterUserChangeTest,
    ::testing::Values(
        UserChangeCase{
            "untouched", kCrampedMoved, CloseOutcome::restored{}, {Intent::restorePosition, Intent::restoreWidth}},
        UserChangeCase{"movedHalfAPoint",
                       rect(730.5, 100.5, 320, 600),
                       CloseOutcome::restored{},
                       {Intent::restorePosition, Intent::restoreWidth}},
        UserChangeCase{
            "movedOneAndAHalfPoints", rect(731.5, 100, 320, 600), CloseOutcome::restored{}, {Intent::restoreWidth}},
        UserChangeCase{"resized", rect(730, 100, 500, 600), CloseOutcome::restored{}, {Intent::restorePosition}},
        UserChangeCase{
            "movedAndResized", rect(100, 300, 500, 600), CloseOutcome::skippedBecauseUserChangedGeometry{}, {}}),
    [](const ::testing::TestParamInfo<UserChangeCase>& param) { return param.param.name; });

TEST_F(CompanionRestoreTest, AUserMoveOnlyTheOperatorSawSkipsThePositionAndStillGivesBackTheWidth) {
  observeAt(kCrampedMoved);
  targetWork.zurirevi->replies.answerNext(std::unexpected(
      OperationFailure::restorePositionPreconditionMismatch{{{730, 100}}, {{700, 100}}, rect(700, 100, 320, 600)}));
  EXPECT_EQ(stop(), CloseOutcome{CloseOutcome::skippedBecauseUserChangedGeometry{}});
  EXPECT_EQ(restoring(), (std::vector<Intent>{Intent::restorePosition, Intent::restoreWidth}));
  const std::uint64_t revision = coordinator->latestSnapshot()->revision;
  EXPECT_EQ(reservation()->positionEligibility,
            (Eligibility{Eligibility::invalidated{
                CompanionTargetGeometryRestorationInvalidationReason::uncommandedPositionChange{
                    {{730, 100}}, {{700, 100}}, revision}}}));
}

struct FailedRestoreCase {
  std::string name;
  OperationFailure positionAnswer;
  CompanionPresentationCoordinatorFailure failure;
};

class CompanionFailedRestoreTest : public CompanionRestoreTest,
                                   public ::testing::WithParamInterface<FailedRestoreCase> {};

// A failed position step ends the restore: the width stays reduced and the host learns why.
TEST_P(CompanionFailedRestoreTest, EndsTheRestoreAtTheFailedStep) {
  observeAt(kCrampedMoved);
  targetWork.zurirevi->replies.answerNext(std::unexpected(GetParam().positionAnswer));
  EXPECT_EQ(stop(), CloseOutcome{CloseOutcome::notRestored{GetParam().failure}});
  EXPECT_EQ(restoring(), std::vector<Intent>{Intent::restorePosition});
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::stopped);
}

const OperationFailure kReadConfirmsNoChange =
    OperationFailure::restorePositionPreconditionMismatch{{{730, 100}}, {{730.5, 100}}, kCrampedMoved};

INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionFailedRestoreTest,
    ::testing::Values(
        FailedRestoreCase{"readConfirmsNoChange", kReadConfirmsNoChange,
                          CompanionPresentationCoordinatorFailure::geometryReservation(
                              ReservationFailure::freshReadPositionChangeNotConfirmed{{{730, 100}}, {{730.5, 100}}})},
        FailedRestoreCase{"widthMismatchForThePositionStep",
                          OperationFailure::restoreWidthPreconditionMismatch{320, 400, kCrampedMoved},
                          CompanionPresentationCoordinatorFailure::targetOperation(
                              OperationFailure::restoreWidthPreconditionMismatch{320, 400, kCrampedMoved})},
        FailedRestoreCase{"windowGone", OperationFailure::localTargetWindowUnavailable{CompanionRestoreTest::kTarget},
                          CompanionPresentationCoordinatorFailure::targetOperation(
                              OperationFailure::localTargetWindowUnavailable{CompanionRestoreTest::kTarget})}),
    [](const ::testing::TestParamInfo<FailedRestoreCase>& param) { return param.param.name; });

// A target that never answers cannot hold the close: the operation ends at its deadline.
TEST_F(CompanionRestoreTest, AHungTargetEndsTheRestoreAtTheOperationsDeadline) {
  observeAt(kCrampedMoved);
  auto& hung = targetWork.zurirevi->replies.holdNext();
  auto stopped = launch(stopping(coordinator));
  ASSERT_TRUE(hung.isWaiting());
  advance(CompanionCollaboratorDeadlines::kTargetOperation);
  ASSERT_TRUE(foundation::test_support::isReady(stopped));
  const auto outcome = *stopped.get();
  ASSERT_TRUE(outcome.has_value());
  const auto* notRestored = std::get_if<CloseOutcome::notRestored>(&outcome->value);
  ASSERT_NE(notRestored, nullptr);
  EXPECT_EQ(notRestored->failure.kind(), Failure::Case::targetOperation);
  EXPECT_TRUE(hung.wasCancelled());
  EXPECT_EQ(restoring(), std::vector<Intent>{Intent::restorePosition});
}

// A stop while the remaining move is under way waits for it: the restore then gives back the width and
// the position that move took, and no write of it lands after the restore.
TEST_F(CompanionRoomMakingTest, AStopDuringTheRemainingMoveWaitsForItAndGivesBackBothComponents) {
  answerElsewhere(kWideShrunk, kWideReported);
  startAt(kWide);
  advance(50ms);
  observeFreshlyAt(kWideReported);
  auto& move = targetWork.zurirevi->replies.holdNext();
  advance(50ms);  // the settlement confirms the shrink; the remaining move begins
  ASSERT_TRUE(move.isWaiting());
  ASSERT_EQ(intents(), (std::vector<Intent>{Intent::reserveWidth, Intent::reservePosition}));

  auto stopped = launch(stopping(coordinator));
  poll();
  EXPECT_FALSE(foundation::test_support::isReady(stopped));
  EXPECT_EQ(intents().size(), 2u) << "nothing is restored while the move may still land";

  move.release(CompanionTargetWindowGeometryAcknowledgement::answering(targetWork.zurirevi->operations.back(),
                                                                       kWideReportedMoved));
  poll();
  ASSERT_TRUE(foundation::test_support::isReady(stopped));
  const auto outcome = *stopped.get();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, CloseOutcome{CloseOutcome::restored{}});
  EXPECT_EQ(intents(), (std::vector<Intent>{Intent::reserveWidth, Intent::reservePosition, Intent::restorePosition,
                                            Intent::restoreWidth}));
  EXPECT_EQ(targetWork.zurirevi->operations.back().requestedFrame, kWide);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::stopped);
}

TEST_F(CompanionRoomMakingTest, ATargetWithRoomEnoughIsNeitherChangedNorRestored) {
  startAt(rect(100, 100, 600, 500));
  EXPECT_FALSE(reservation().has_value());
  EXPECT_EQ(stop(), CloseOutcome{CloseOutcome::noReservation{}});
  EXPECT_TRUE(targetWork.zurirevi->operations.empty());
}

}  // namespace
}  // namespace wayfern::companion_room_making_scenario_tests
