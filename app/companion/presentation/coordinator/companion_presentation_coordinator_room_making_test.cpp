#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/companion/presentation/coordinator/testing/companion_room_making_fixture.hpp"

namespace wayfern::companion_room_making_scenario_tests {
namespace {

using namespace std::chrono_literals;

struct ImmediateCase {
  std::string name;
  AppKitGlobalRect before;
  std::vector<Intent> reserving;  // the operations that make room
  AppKitGlobalRect after;
  Eligibility position;
  Eligibility width;
  std::vector<Intent> restoring;  // the operations on close
};

class CompanionRoomMadeAtOnceTest : public CompanionRoomMakingTest,
                                    public ::testing::WithParamInterface<ImmediateCase> {};

// The target is given back whatever the companion took, each component once; after a shrink and a move
// that both applied at once, the reservation reaches from the frame before the shrink to the moved frame.
TEST_P(CompanionRoomMadeAtOnceTest, IsGivenBackOnClose) {
  const ImmediateCase& c = GetParam();
  startAt(c.before);
  EXPECT_EQ(intents(), c.reserving);
  EXPECT_TRUE(std::holds_alternative<Decision::completed>(decision().value));
  ASSERT_TRUE(reservation().has_value());
  EXPECT_EQ(reservation()->originalFrame, c.before);
  EXPECT_EQ(reservation()->expectedAppliedFrame, c.after);
  EXPECT_EQ(reservation()->positionEligibility, c.position);
  EXPECT_EQ(reservation()->widthEligibility, c.width);
  EXPECT_EQ(panelFrame(), panelBeside(c.after));
  observeAt(c.after);

  EXPECT_EQ(stop(), CloseOutcome{CloseOutcome::restored{}});
  const std::vector<Intent> all = intents();
  EXPECT_EQ(std::vector<Intent>(all.begin() + static_cast<std::ptrdiff_t>(c.reserving.size()), all.end()), c.restoring);
  for (std::size_t index = c.reserving.size(); index < targetWork.zurirevi->operations.size(); ++index) {
    EXPECT_EQ(targetWork.zurirevi->operations[index].expectedFrame, c.after);
    EXPECT_EQ(targetWork.zurirevi->operations[index].requestedFrame, c.before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flows, CompanionRoomMadeAtOnceTest,
    ::testing::Values(
        ImmediateCase{
            "shrink", kWide, {Intent::reserveWidth}, kWideShrunk, kNotAdjusted, kEligible, {Intent::restoreWidth}},
        ImmediateCase{"move",
                      kNarrow,
                      {Intent::reservePosition},
                      kNarrowMoved,
                      kEligible,
                      kNotAdjusted,
                      {Intent::restorePosition}},
        ImmediateCase{"shrinkThenRemainingMove",
                      kCramped,
                      {Intent::reserveWidth, Intent::reservePosition},
                      kCrampedMoved,
                      kEligible,
                      kEligible,
                      {Intent::restorePosition, Intent::restoreWidth}}),
    [](const ::testing::TestParamInfo<ImmediateCase>& param) { return param.param.name; });

struct LateSnapshotCase {
  std::string name;
  bool seenAfterTheShrink = false;  // or as the shrink began
  CloseOutcome outcome;
  std::vector<Intent> restoring;
};

class CompanionRoomMadeBeforeALateSnapshotTest : public CompanionRoomMakingTest,
                                                 public ::testing::WithParamInterface<LateSnapshotCase> {};

// A snapshot the controller reduced while the shrink ran is processed only after it, still showing the
// width from before: that is not the user widening the window, and the width is given back on close.
// The same width seen after the shrink is the user's, and stays.
TEST_P(CompanionRoomMadeBeforeALateSnapshotTest, TakesOnlyAWidthSeenAfterTheShrinkAsTheUsers) {
  const LateSnapshotCase& c = GetParam();
  const auto shrinkBegan = std::chrono::system_clock::now();
  startAt(kWide);
  ASSERT_EQ(reservation()->expectedAppliedFrame, kWideShrunk);
  const auto seenAt = c.seenAfterTheShrink ? std::chrono::system_clock::now() + 1ms : shrinkBegan;
  companion_presentation_testing::sendWindowServerFacts(target, {.geometry = geometryOf(kWide)}, seenAt);
  poll();
  observeFreshlyAt(kWideShrunk);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);

  EXPECT_EQ(stop(), c.outcome);
  const std::vector<Intent> all = intents();
  EXPECT_EQ(std::vector<Intent>(all.begin() + 1, all.end()), c.restoring);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionRoomMadeBeforeALateSnapshotTest,
    ::testing::Values(LateSnapshotCase{"seenAsTheShrinkBegan", false, CloseOutcome::restored{}, {Intent::restoreWidth}},
                      LateSnapshotCase{
                          "seenAfterTheShrink", true, CloseOutcome::skippedBecauseUserChangedGeometry{}, {}}),
    [](const ::testing::TestParamInfo<LateSnapshotCase>& param) { return param.param.name; });

TEST_F(CompanionRoomMakingTest, AChangeReportedElsewhereWaitsForASnapshotShowingIt) {
  answerElsewhere(kWideShrunk, kWideReported);
  startAt(kWide);
  ASSERT_TRUE(coordinator->roomMaking().pendingGeometryObservation.has_value());
  EXPECT_TRUE(std::holds_alternative<Decision::awaitingObservation>(decision().value));
  EXPECT_FALSE(reservation().has_value());
  EXPECT_TRUE(coordinator->hasTask(Task::geometryObservationDeadline));
  EXPECT_TRUE(coordinator->hasTask(Task::geometryObservationSettlement));
  // Beside the provisional frame meanwhile.
  EXPECT_EQ(panelFrame(), panelBeside(kWideReported));

  // 50 ms after the acknowledgement a snapshot showing the change is too early to count.
  advance(50ms);
  observeFreshlyAt(kWideReported);
  EXPECT_TRUE(coordinator->roomMaking().pendingGeometryObservation.has_value());
  EXPECT_EQ(targetWork.zurirevi->operations.size(), 1u);

  // The settlement timer looks at that snapshot again once 100 ms have passed: now it confirms.
  advance(50ms);
  EXPECT_FALSE(coordinator->roomMaking().pendingGeometryObservation.has_value());
  EXPECT_FALSE(coordinator->hasTask(Task::geometryObservationDeadline));
  EXPECT_FALSE(coordinator->hasTask(Task::geometryObservationSettlement));
  EXPECT_EQ(coordinator->initialGeometryReservationFailure(),
            (OperationFailure{OperationFailure::postconditionMismatch{kWideShrunk, kWideReported}}));
  // The remaining move ran at once; the panel follows it.
  EXPECT_EQ(intents(), (std::vector<Intent>{Intent::reserveWidth, Intent::reservePosition}));
  EXPECT_TRUE(std::holds_alternative<Decision::completed>(decision().value));
  EXPECT_EQ(panelFrame(), panelBeside(kWideReportedMoved));
  ASSERT_TRUE(reservation().has_value());
  EXPECT_EQ(reservation()->originalFrame, kWide);
  EXPECT_EQ(reservation()->expectedAppliedFrame, kWideReportedMoved);
  // The snapshot from before the move took nothing away: both components are still to be given back.
  EXPECT_EQ(reservation()->positionEligibility, kEligible);
  EXPECT_EQ(reservation()->widthEligibility, kEligible);

  observeFreshlyAt(kWideReportedMoved);
  advance(1s);  // the deadline of the first operation passes without effect
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
  EXPECT_EQ(stop(), CloseOutcome{CloseOutcome::restored{}});
  EXPECT_EQ(intents(), (std::vector<Intent>{Intent::reserveWidth, Intent::reservePosition, Intent::restorePosition,
                                            Intent::restoreWidth}));
}

struct SeenWhileReadingBackCase {
  std::string name;
  AppKitGlobalRect seen;       // what the observation reduced while the operator still waited
  bool confirmedBySettlement;  // else only by the deadline
};

class CompanionChangeSeenWhileReadingBackTest : public CompanionRoomMakingTest,
                                                public ::testing::WithParamInterface<SeenWhileReadingBackCase> {};

// The operator reads the applied frame from the same window-server events the observation reduces: the
// snapshot showing the change comes while the operator still waits for it to settle (a window that keeps
// a minimum width answers the shrink with a wider frame), so its evidence is older than the
// acknowledgement. The frame read back confirms it once the settlement timer looks again, and the
// remaining move makes the room then, not after the deadline with the panel off the display meanwhile.
// A frame the window only passed through confirms nothing.
TEST_P(CompanionChangeSeenWhileReadingBackTest, ConfirmsTheReadBackFrameAtTheSettlement) {
  const SeenWhileReadingBackCase& c = GetParam();
  auto& held = targetWork.zurirevi->replies.holdNext();
  startAt(kWide);
  ASSERT_TRUE(held.isWaiting());
  companion_presentation_testing::sendWindowServerFacts(target, {.geometry = geometryOf(c.seen)},
                                                        std::chrono::system_clock::now() - 200ms);
  poll();
  held.release(std::unexpected(OperationFailure::postconditionMismatch{kWideShrunk, kWideReported}));
  poll();
  ASSERT_TRUE(coordinator->roomMaking().pendingGeometryObservation.has_value());
  EXPECT_EQ(panelFrame(), panelBeside(kWideReported));

  advance(100ms);
  EXPECT_EQ(coordinator->roomMaking().pendingGeometryObservation.has_value(), !c.confirmedBySettlement);
  if (c.confirmedBySettlement) {
    EXPECT_EQ(intents(), (std::vector<Intent>{Intent::reserveWidth, Intent::reservePosition}));
    EXPECT_TRUE(std::holds_alternative<Decision::completed>(decision().value));
    EXPECT_EQ(panelFrame(), panelBeside(kWideReportedMoved));
    ASSERT_TRUE(reservation().has_value());
    EXPECT_EQ(reservation()->originalFrame, kWide);
    EXPECT_EQ(reservation()->expectedAppliedFrame, kWideReportedMoved);
  } else {
    EXPECT_EQ(intents(), std::vector<Intent>{Intent::reserveWidth});
    EXPECT_EQ(panelFrame(), panelBeside(kWideReported));
  }
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompanionChangeSeenWhileReadingBackTest,
                         ::testing::Values(SeenWhileReadingBackCase{"theFrameReadBack", kWideReported, true},
                                           SeenWhileReadingBackCase{"aFramePassedThrough", kWideShrunk, false}),
                         [](const ::testing::TestParamInfo<SeenWhileReadingBackCase>& param) {
                           return param.param.name;
                         });

TEST_F(CompanionRoomMakingTest, ASnapshotWithoutANewGeometryRevisionConfirmsNothing) {
  answerElsewhere(kNarrowMoved, rect(560, 100, 500, 600));
  startAt(kNarrow);
  advance(200ms);
  // Only the visibility changed: the geometry revision is still the acknowledged baseline.
  observe({.geometry = geometryOf(kNarrow), .visibility = WindowVisibility::orderedOnScreen});
  EXPECT_TRUE(coordinator->roomMaking().pendingGeometryObservation.has_value());
}

struct DeadlineCase {
  std::string name;
  AppKitGlobalRect before;
  AppKitGlobalRect requested;
  AppKitGlobalRect reported;
  std::vector<Intent> reserving;
  AppKitGlobalRect settled;  // where the target ends up, beside which the panel shows
};

class CompanionGeometryDeadlineTest : public CompanionRoomMakingTest,
                                      public ::testing::WithParamInterface<DeadlineCase> {};

// No snapshot ever shows the change: after 750 ms the acknowledged frame is taken as where the target is.
TEST_P(CompanionGeometryDeadlineTest, CommitsTheAcknowledgedFrame) {
  const DeadlineCase& c = GetParam();
  answerElsewhere(c.requested, c.reported);
  startAt(c.before);
  advance(749ms);
  ASSERT_TRUE(coordinator->roomMaking().pendingGeometryObservation.has_value());
  advance(1ms);
  EXPECT_FALSE(coordinator->roomMaking().pendingGeometryObservation.has_value());
  EXPECT_FALSE(coordinator->hasTask(Task::geometryObservationDeadline));
  EXPECT_FALSE(coordinator->hasTask(Task::geometryObservationSettlement));
  EXPECT_EQ(intents(), c.reserving);
  EXPECT_TRUE(std::holds_alternative<Decision::completed>(decision().value));
  ASSERT_TRUE(reservation().has_value());
  EXPECT_EQ(reservation()->originalFrame, c.before);
  EXPECT_EQ(reservation()->expectedAppliedFrame, c.settled);
  // The snapshot the commit was made with.
  EXPECT_EQ(reservation()->observationID, target.controller->observationID());
  EXPECT_EQ(panelFrame(), panelBeside(c.settled));
  EXPECT_EQ(coordinator->presentationState(), State{State::visible{coordinator->latestSnapshot()->revision}});
}

INSTANTIATE_TEST_SUITE_P(Flows, CompanionGeometryDeadlineTest,
                         ::testing::Values(DeadlineCase{"moveEndsAtTheCommit",
                                                        kNarrow,
                                                        kNarrowMoved,
                                                        rect(560, 100, 500, 600),
                                                        {Intent::reservePosition},
                                                        rect(560, 100, 500, 600)},
                                           DeadlineCase{"shrinkThenTheRemainingMove",
                                                        kWide,
                                                        kWideShrunk,
                                                        kWideReported,
                                                        {Intent::reserveWidth, Intent::reservePosition},
                                                        kWideReportedMoved},
                                           DeadlineCase{"shrinkWithNothingLeftToMove",
                                                        kWide,
                                                        kWideShrunk,
                                                        rect(300, 100, 740, 600),
                                                        {Intent::reserveWidth},
                                                        rect(300, 100, 740, 600)}),
                         [](const ::testing::TestParamInfo<DeadlineCase>& param) { return param.param.name; });

struct TakenOverCase {
  std::string name;
  bool buttonHeldOnTheTarget = false;
};

class CompanionChangeTakenOverBeforeItsSnapshotTest : public CompanionRoomMakingTest,
                                                      public ::testing::WithParamInterface<TakenOverCase> {};

// The user drags the target (its title bar pressed beside the panel's provisional frame) before a snapshot
// confirmed our move: the drag is theirs, so the panel follows it and the position is not given back on
// close. The same frame with no button held is no change of the user's: the move changed what it must not.
TEST_P(CompanionChangeTakenOverBeforeItsSnapshotTest, FollowsTheUsersDragOrFailsAnUnexplainedChange) {
  const TakenOverCase& c = GetParam();
  const AppKitGlobalRect reported = rect(560, 100, 500, 600);
  const AppKitGlobalRect dragged = rect(360, 140, 500, 600);
  answerElsewhere(kNarrowMoved, reported);
  startAt(kNarrow);
  ASSERT_TRUE(coordinator->roomMaking().pendingGeometryObservation.has_value());
  if (c.buttonHeldOnTheTarget) sources.pointer->press(PrimaryPointerInteractionPhase::began, {{600, 690}});
  advance(100ms);
  observeFreshlyAt(dragged);

  if (!c.buttonHeldOnTheTarget) {
    const auto failure = shownFailure();
    ASSERT_TRUE(failure.has_value());
    const auto* reservationFailure = failure->payloadIf<CompanionTargetGeometryReservationFailure>();
    ASSERT_NE(reservationFailure, nullptr);
    EXPECT_TRUE(
        std::holds_alternative<CompanionTargetGeometryReservationFailure::initialAdjustmentMutatedUnexpectedComponents>(
            reservationFailure->value));
    return;
  }
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
  EXPECT_FALSE(coordinator->roomMaking().pendingGeometryObservation.has_value());
  EXPECT_FALSE(coordinator->hasTask(Task::geometryObservationDeadline));
  EXPECT_TRUE(std::holds_alternative<Decision::completed>(decision().value));
  EXPECT_EQ(panelFrame(), panelBeside(dragged));
  ASSERT_TRUE(reservation().has_value());
  EXPECT_EQ(reservation()->expectedAppliedFrame, reported);
  EXPECT_TRUE(std::holds_alternative<Eligibility::invalidated>(reservation()->positionEligibility.value));

  sources.pointer->press(PrimaryPointerInteractionPhase::ended, {{400, 690}});
  advance(1s);  // the first operation's deadline passes without effect
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
  EXPECT_EQ(stop(), CloseOutcome{CloseOutcome::skippedBecauseUserChangedGeometry{}});
  EXPECT_EQ(intents(), std::vector<Intent>{Intent::reservePosition});
}

INSTANTIATE_TEST_SUITE_P(Cases, CompanionChangeTakenOverBeforeItsSnapshotTest,
                         ::testing::Values(TakenOverCase{"buttonHeldOnTheTarget", true},
                                           TakenOverCase{"noButtonHeld", false}),
                         [](const ::testing::TestParamInfo<TakenOverCase>& param) { return param.param.name; });

TEST_F(CompanionRoomMakingTest, ARefusedWidthWriteLeavesTheFrameAndTheMoveMakesTheRoom) {
  const OperationFailure refused = OperationFailure::attributeWrite{
      kTarget, CompanionTargetGeometryAttribute::size, AccessibilityFailureCode::Case::attributeUnsupported};
  targetWork.zurirevi->replies.answerNext(std::unexpected(refused));
  start();
  int told = 0;
  coordinator->addChangeObserver([&told](CompanionPresentationCoordinatorField field) {
    if (field == CompanionPresentationCoordinatorField::initialGeometryReservationFailure) ++told;
  });
  observeAt(kCramped);
  EXPECT_EQ(told, 1);
  // From the unchanged frame the whole shortfall of 390 is a move.
  const AppKitGlobalRect moved = rect(400, 100, 650, 600);
  EXPECT_EQ(intents(), (std::vector<Intent>{Intent::reserveWidth, Intent::reservePosition}));
  EXPECT_EQ(coordinator->initialGeometryReservationFailure(), std::optional<OperationFailure>(refused));
  EXPECT_EQ(panelFrame(), panelBeside(moved));
  ASSERT_TRUE(reservation().has_value());
  EXPECT_EQ(reservation()->expectedAppliedFrame, moved);
  EXPECT_EQ(reservation()->positionEligibility, kEligible);
  EXPECT_EQ(reservation()->widthEligibility, kNotAdjusted);
}

struct TerminalOperationCase {
  std::string name;
  OperationFailure failure;
};

class CompanionTerminalOperationTest : public CompanionRoomMakingTest,
                                       public ::testing::WithParamInterface<TerminalOperationCase> {};

// Any other failure of the first operation ends the coordinator, which then asks to end the activation.
TEST_P(CompanionTerminalOperationTest, FailsTheCoordinator) {
  targetWork.zurirevi->replies.answerNext(std::unexpected(GetParam().failure));
  startAt(kWide);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::failed);
  EXPECT_EQ(coordinator->presentationState(), State{State::failed{Failure::targetOperation(GetParam().failure)}});
  EXPECT_EQ(coordinator->initialGeometryReservationFailure(), std::optional<OperationFailure>(GetParam().failure));
  EXPECT_FALSE(reservation().has_value());
}

INSTANTIATE_TEST_SUITE_P(Failures, CompanionTerminalOperationTest,
                         ::testing::Values(TerminalOperationCase{"cancelled", OperationFailure::cancelled{}},
                                           TerminalOperationCase{
                                               "userMovedTheTargetFirst",
                                               OperationFailure::frameChanged{kWide, rect(310, 100, 1000, 600)}}),
                         [](const ::testing::TestParamInfo<TerminalOperationCase>& param) { return param.param.name; });

TEST_F(CompanionRoomMakingTest, AnAcknowledgementOfAnotherSnapshotFailsTheCoordinator) {
  targetWork.zurirevi->replies.answerNext(CompanionTargetWindowGeometryAcknowledgement{
      CompanionTargetWindowOperationID::random(), target.controller->observationID(), kTarget,
      WindowGeometryRevision{0}, kWideShrunk});
  startAt(kWide);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::failed);
  const auto* failed = std::get_if<State::failed>(&coordinator->presentationState().value);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->failure.kind(), Failure::Case::targetOperation);
}

struct BrokenTimerCase {
  std::string name;
  std::chrono::milliseconds length;
  CompanionCoordinatorTask task = CompanionCoordinatorTask::geometryObservationDeadline;
  bool deadline = false;
};

class CompanionBrokenGeometryTimerTest : public CompanionRoomMakingTest,
                                         public ::testing::WithParamInterface<BrokenTimerCase> {};

// A timer that fails other than by cancellation, while its observation is pending, fails the coordinator.
TEST_P(CompanionBrokenGeometryTimerTest, FailsTheCoordinator) {
  const BrokenTimerCase& c = GetParam();
  SleepFailingClock failing{clock};
  failing.failingLength = c.length;
  coordinator = Coordinator::make(io.get_executor(), failing, collaborators());
  ASSERT_TRUE(run(coordinator->start()).has_value());
  answerElsewhere(kWideShrunk, kWideReported);
  observeAt(kWide);
  ASSERT_EQ(targetWork.zurirevi->operations.size(), 1u);
  const CompanionTargetWindowOperationID operation = targetWork.zurirevi->operations[0].id;
  const ReservationFailure expected =
      c.deadline ? ReservationFailure{ReservationFailure::initialReservationObservationDeadlineWaitFailed{operation}}
                 : ReservationFailure{ReservationFailure::initialReservationObservationSettlementWaitFailed{operation}};
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::failed);
  EXPECT_EQ(coordinator->presentationState(), State{State::failed{Failure::geometryReservation(expected)}});
  EXPECT_FALSE(coordinator->hasTask(c.task));
  coordinator.reset();
  poll();
}

INSTANTIATE_TEST_SUITE_P(
    Timers, CompanionBrokenGeometryTimerTest,
    ::testing::Values(BrokenTimerCase{"deadline", 750ms, CompanionCoordinatorTask::geometryObservationDeadline, true},
                      BrokenTimerCase{"settlement", 100ms, CompanionCoordinatorTask::geometryObservationSettlement,
                                      false}),
    [](const ::testing::TestParamInfo<BrokenTimerCase>& param) { return param.param.name; });

TEST_F(CompanionRoomMakingTest, TheRemainingMoveReportedElsewhereIsAwaitedInItsTurn) {
  answerElsewhere(kWideShrunk, kWideReported);
  answerElsewhere(kWideReportedMoved, rect(288, 100, 760, 600));
  startAt(kWide);
  advance(750ms);
  // The shrink is committed; the move awaits its own observation.
  EXPECT_EQ(intents(), (std::vector<Intent>{Intent::reserveWidth, Intent::reservePosition}));
  ASSERT_TRUE(coordinator->roomMaking().pendingGeometryObservation.has_value());
  EXPECT_EQ(coordinator->roomMaking().pendingGeometryObservation->stage, CompanionInitialGeometryStage::remainingMove);
  EXPECT_EQ(coordinator->roomMaking().pendingGeometryObservation->restorationOriginalFrame, kWide);
  EXPECT_TRUE(coordinator->hasTask(Task::geometryObservationDeadline));
  EXPECT_EQ(reservation()->expectedAppliedFrame, kWideReported);
  advance(750ms);
  EXPECT_FALSE(coordinator->roomMaking().pendingGeometryObservation.has_value());
  EXPECT_TRUE(std::holds_alternative<Decision::completed>(decision().value));
  EXPECT_EQ(reservation()->originalFrame, kWide);
  EXPECT_EQ(reservation()->expectedAppliedFrame, rect(288, 100, 760, 600));
  EXPECT_EQ(reservation()->positionEligibility, kEligible);
  EXPECT_EQ(reservation()->widthEligibility, kEligible);
}

// The coordinator stops or fails while the target's operator is still at work: what the operator answers
// afterwards changes nothing.
// A stop waits for the first operation, whose write would otherwise land after the restore, and gives
// back what it did.
TEST_F(CompanionRoomMakingTest, AStopWhileTheFirstOperationRunsWaitsForItAndGivesItBack) {
  auto& held = targetWork.zurirevi->replies.holdNext();
  startAt(kWide);
  ASSERT_TRUE(held.isWaiting());
  auto stopped = launch(stopping(coordinator));
  poll();
  EXPECT_FALSE(foundation::test_support::isReady(stopped));
  held.release(
      CompanionTargetWindowGeometryAcknowledgement::answering(targetWork.zurirevi->operations[0], kWideShrunk));
  poll();
  ASSERT_TRUE(foundation::test_support::isReady(stopped));
  EXPECT_EQ(*stopped.get(), (Coordinator::Outcome<CloseOutcome>{CloseOutcome::restored{}}));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::stopped);
  EXPECT_EQ(intents(), (std::vector<Intent>{Intent::reserveWidth, Intent::restoreWidth}));
}

// A change the operator reported elsewhere than asked is the companion's from the moment it was reported:
// a stop before any snapshot confirmed it gives it back from the reported frame, and its timers end.
TEST_F(CompanionRoomMakingTest, AStopWhileAChangeReportedElsewhereAwaitsItsSnapshotGivesItBack) {
  answerElsewhere(kWideShrunk, kWideReported);
  startAt(kWide);
  ASSERT_TRUE(coordinator->roomMaking().pendingGeometryObservation.has_value());

  EXPECT_EQ(stop(), CloseOutcome{CloseOutcome::restored{}});
  EXPECT_EQ(intents(), (std::vector<Intent>{Intent::reserveWidth, Intent::restoreWidth}));
  ASSERT_EQ(targetWork.zurirevi->operations.size(), 2u);
  EXPECT_EQ(targetWork.zurirevi->operations[1].expectedFrame, kWideReported);
  EXPECT_EQ(targetWork.zurirevi->operations[1].requestedFrame, kWide);
  EXPECT_FALSE(coordinator->roomMaking().pendingGeometryObservation.has_value());
  EXPECT_FALSE(coordinator->hasTask(Task::geometryObservationDeadline));
  EXPECT_FALSE(coordinator->hasTask(Task::geometryObservationSettlement));
  advance(1s);  // the deadline it would have had passes without effect
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::stopped);
  EXPECT_EQ(intents().size(), 2u);
}

// The wait is the operation's own: one that never answers holds the stop only until its deadline.
TEST_F(CompanionRoomMakingTest, AStopWaitsForAFirstOperationThatNeverAnswersOnlyUntilItsDeadline) {
  auto& held = targetWork.zurirevi->replies.holdNext();
  startAt(kWide);
  auto stopped = launch(stopping(coordinator));
  advance(CompanionCollaboratorDeadlines::kTargetOperation - 1ms);
  EXPECT_FALSE(foundation::test_support::isReady(stopped));
  advance(1ms);
  ASSERT_TRUE(foundation::test_support::isReady(stopped));
  EXPECT_TRUE(held.wasCancelled());
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::stopped);
  EXPECT_FALSE(reservation().has_value());
  EXPECT_EQ(intents(), std::vector<Intent>{Intent::reserveWidth});
}

TEST_F(CompanionRoomMakingTest, AFailureWhileTheFirstOperationRunsStartsNoTimers) {
  auto& held = targetWork.zurirevi->replies.holdNext();
  startAt(kWide);
  ASSERT_TRUE(held.isWaiting());
  sources.focusedWindows->latestStream()->finish();
  poll();
  ASSERT_EQ(coordinator->lifecycle(), Lifecycle::failed);
  held.release(std::unexpected(OperationFailure::postconditionMismatch{kWideShrunk, kWideReported}));
  poll();
  EXPECT_FALSE(coordinator->hasTask(Task::geometryObservationDeadline));
  EXPECT_FALSE(coordinator->hasTask(Task::geometryObservationSettlement));
  EXPECT_EQ(coordinator->presentationState(),
            State{State::failed{Failure::focusedWindowObservationEndedUnexpectedly()}});
}

struct MutatedComponentCase {
  std::string name;
  bool confirmedBySnapshot = false;  // else by the deadline
};

class CompanionMutatedComponentTest : public CompanionRoomMakingTest,
                                      public ::testing::WithParamInterface<MutatedComponentCase> {};

// A window manager that also changed the height while it shrank the target: whether a snapshot or the
// deadline settles the change, the coordinator fails and keeps the observation it could not commit.
TEST_P(CompanionMutatedComponentTest, FailsTheCoordinator) {
  const AppKitGlobalRect taller = rect(300, 100, 750, 603);
  answerElsewhere(kWideShrunk, taller);
  startAt(kWide);
  if (GetParam().confirmedBySnapshot) {
    advance(100ms);
    observeFreshlyAt(taller);
  } else {
    advance(750ms);
  }
  EXPECT_EQ(
      coordinator->presentationState(),
      State{State::failed{Failure::geometryReservation(ReservationFailure::initialAdjustmentMutatedUnexpectedComponents{
          CompanionTargetGeometryAdjustmentKind::shrinkWidth, kWide, taller})}});
  EXPECT_TRUE(coordinator->roomMaking().pendingGeometryObservation.has_value());
  EXPECT_FALSE(reservation().has_value());
}

INSTANTIATE_TEST_SUITE_P(Settlements, CompanionMutatedComponentTest,
                         ::testing::Values(MutatedComponentCase{"bySnapshot", true},
                                           MutatedComponentCase{"byDeadline", false}),
                         [](const ::testing::TestParamInfo<MutatedComponentCase>& param) { return param.param.name; });

}  // namespace
}  // namespace wayfern::companion_room_making_scenario_tests
