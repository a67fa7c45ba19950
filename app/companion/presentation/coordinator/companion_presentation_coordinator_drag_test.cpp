// Dragging the panel's header: the panel follows each translation at once, the target through the window
// operator with never more than one move in flight, each carrying the newest translation.
#include <gtest/gtest.h>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"

namespace wayfern::companion_drag_scenario_tests {
namespace {

using Translation = CompanionPanelTranslation;
using Interaction = CompanionPanelInteraction;
using DragFailure = CompanionGroupDragFailure;

constexpr GeometryRect kTargetFrame{200, 200, 800, 600};

AppKitGlobalRect moved(const AppKitGlobalRect& frame, double dx, double dy) {
  return {{frame.rawValue.x + dx, frame.rawValue.y + dy, frame.rawValue.width, frame.rawValue.height}};
}

class CompanionGroupDragTest : public ::testing::Test,
                               public companion_presentation_testing::CompanionCoordinatorHarness {
 protected:
  // Running, with the panel shown beside the target and the panel's reports reaching the coordinator.
  void SetUp() override {
    start();
    presenter->setInteractionHandler(coordinator->panelInteractionHandler());
    observe();
    ASSERT_TRUE(coordinator->presentationState().is<State::visible>());
    shownPanelFrame = panelFrame();
  }

  AppKitGlobalRect panelFrame() const { return presenter->applied.back().first.layout.frame; }
  void report(const Interaction& interaction) {
    presenter->interact(interaction);
    poll();
  }
  void beginDrag() { report(Interaction::dragBegan{shownPanelFrame}); }
  void dragTo(Translation translation) { report(Interaction::dragChanged{translation}); }
  void endAt(Translation translation) { report(Interaction::dragEnded{translation}); }
  const std::vector<CompanionTargetWindowGeometryOperation>& moves() const { return targetWork.zurirevi->operations; }
  bool isDragging() const { return coordinator->dragAndSpaces().dragContext.has_value(); }
  std::optional<CompanionInteractionFailure> dragFailure(DragFailure failure) const {
    return CompanionInteractionFailure::drag(std::move(failure));
  }

  AppKitGlobalRect shownPanelFrame;
};

TEST_F(CompanionGroupDragTest, EachTranslationMovesThePanelAtOnceAndTheTargetByTheSameAmount) {
  beginDrag();
  EXPECT_EQ(coordinator->lastInteractionFailure(), std::nullopt);
  dragTo({10, 5});

  // Global frames grow upwards, the drag's height downwards.
  EXPECT_EQ(panelFrame(), moved(shownPanelFrame, 10, -5));
  ASSERT_EQ(moves().size(), 1u);
  const auto& move = moves().front();
  EXPECT_EQ(move.intent, CompanionTargetWindowGeometryIntent::moveWindowGroup);
  EXPECT_EQ(move.expectedFrame, AppKitGlobalRect{kTargetFrame});
  EXPECT_EQ(move.requestedFrame, moved({kTargetFrame}, 10, -5));
  EXPECT_EQ(move.surfaceID, context.surfaceID);
  EXPECT_EQ(move.targetContextID, context.targetContextID());
  EXPECT_EQ(move.snapshotToken, WindowSnapshotToken::of(*coordinator->latestSnapshot()));
  EXPECT_TRUE(coordinator->presentationState().is<State::visible>());
}

TEST_F(CompanionGroupDragTest, TranslationsDuringAMoveLeadToExactlyOneFurtherMoveCarryingTheNewest) {
  beginDrag();
  auto& firstMove = targetWork.zurirevi->replies.holdNext();
  dragTo({10, 5});
  ASSERT_TRUE(firstMove.isWaiting());

  for (const Translation translation : {Translation{20, 10}, Translation{30, 15}, Translation{40, 20}}) {
    dragTo(translation);
    EXPECT_EQ(panelFrame(), moved(shownPanelFrame, translation.width, -translation.height));
    EXPECT_EQ(moves().size(), 1u) << "never more than one move in flight";
  }

  const auto firstRequested = moves().front().requestedFrame;
  firstMove.release(CompanionTargetWindowGeometryAcknowledgement::answering(moves().front(), firstRequested));
  poll();
  ASSERT_EQ(moves().size(), 2u);
  EXPECT_EQ(moves().back().requestedFrame, moved({kTargetFrame}, 40, -20));
  EXPECT_EQ(moves().back().expectedFrame, firstRequested) << "from the frame the first move left";
  EXPECT_NE(moves().back().id, moves().front().id);
  EXPECT_EQ(panelFrame(), moved(shownPanelFrame, 40, -20));
}

TEST_F(CompanionGroupDragTest, ASnapshotDuringTheDragKeepsThePanelAtTheDragFrame) {
  beginDrag();
  targetWork.zurirevi->replies.holdNext();
  dragTo({10, 5});
  // The target has not moved yet: presented beside it, the panel would jump back under the pointer.
  const std::size_t directives = presenter->applied.size();
  observe();
  EXPECT_GT(presenter->applied.size(), directives) << "the snapshot was presented";
  EXPECT_EQ(panelFrame(), moved(shownPanelFrame, 10, -5));
  EXPECT_TRUE(isDragging());
}

TEST_F(CompanionGroupDragTest, ThePanelFollowsWhereTheTargetReallyWentOnceNothingNewerWaits) {
  beginDrag();
  targetWork.zurirevi->replies.answerAlways(
      CompanionTargetWindowGeometryAcknowledgement::answering({}, moved({kTargetFrame}, 10 - 3, -5)));
  dragTo({10, 5});
  // The window manager placed the target three points left of the request: the panel goes along.
  EXPECT_EQ(panelFrame(), moved(shownPanelFrame, 10 - 3, -5));
  EXPECT_EQ(coordinator->dragAndSpaces().dragContext->resolvedTranslation, (Translation{7, 5}));
}

TEST_F(CompanionGroupDragTest, TheEndOfADragWaitsForTheMoveInFlightThenNothingMoreIsSubmitted) {
  beginDrag();
  auto& move = targetWork.zurirevi->replies.holdNext();
  dragTo({10, 5});
  endAt({10, 5});
  EXPECT_TRUE(isDragging()) << "the move in flight still belongs to the drag";

  move.release(
      CompanionTargetWindowGeometryAcknowledgement::answering(moves().front(), moves().front().requestedFrame));
  poll();
  EXPECT_FALSE(isDragging());
  EXPECT_EQ(moves().size(), 1u);
  EXPECT_FALSE(coordinator->hasTask(Task::dragOperation));
}

TEST_F(CompanionGroupDragTest, AnEndWithANewTranslationMovesTheTargetOnceMoreThenEndsTheDrag) {
  beginDrag();
  dragTo({10, 5});
  endAt({15, 5});
  EXPECT_EQ(moves().size(), 2u);
  EXPECT_EQ(moves().back().requestedFrame, moved({kTargetFrame}, 15, -5));
  EXPECT_FALSE(isDragging());
}

TEST_F(CompanionGroupDragTest, AFailedMoveEndsTheDragAndIsRecorded) {
  beginDrag();
  const CompanionTargetWindowGeometryOperationFailure refused =
      CompanionTargetWindowGeometryOperationFailure::localTargetWindowUnavailable{kTarget};
  targetWork.zurirevi->replies.answerNext(std::unexpected(refused));
  dragTo({10, 5});
  EXPECT_EQ(coordinator->lastInteractionFailure(), dragFailure(DragFailure::targetOperation(refused)));
  EXPECT_FALSE(isDragging());
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running) << "a drag failure is never terminal";

  dragTo({20, 5});
  EXPECT_EQ(coordinator->lastInteractionFailure(), dragFailure(DragFailure::notDragging()));
  EXPECT_EQ(moves().size(), 1u);
}

TEST_F(CompanionGroupDragTest, AMoveThatNeverAnswersIsGivenUpAtItsDeadlineAndEndsTheDrag) {
  beginDrag();
  auto& move = targetWork.zurirevi->replies.holdNext();
  dragTo({10, 5});
  advance(CompanionCollaboratorDeadlines::kTargetOperation - std::chrono::milliseconds(1));
  EXPECT_TRUE(isDragging());
  advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(move.wasCancelled());
  EXPECT_FALSE(isDragging());
  ASSERT_TRUE(coordinator->lastInteractionFailure());
  const auto* failure = std::get_if<DragFailure>(&coordinator->lastInteractionFailure()->payload());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->kind(), DragFailure::Case::targetOperation);
  EXPECT_FALSE(coordinator->hasTask(Task::dragOperation));
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
}

TEST_F(CompanionGroupDragTest, APanelThatCannotBeMovedEndsTheDragBeforeAnyTargetMove) {
  beginDrag();
  const CompanionPresentationFailure failure =
      CompanionPresentationFailure::contentWidthPanelMissing{CompanionPresentationMode::desktopAttachment};
  presenter->replies.directives.answerNext(std::unexpected(failure));
  dragTo({10, 5});
  EXPECT_EQ(coordinator->lastInteractionFailure(), dragFailure(DragFailure::presentation(failure)));
  EXPECT_FALSE(isDragging());
  EXPECT_TRUE(moves().empty());
}

TEST_F(CompanionGroupDragTest, ADragIsRefusedWithoutChangingAnythingButTheRecordedFailure) {
  dragTo({10, 5});
  EXPECT_EQ(coordinator->lastInteractionFailure(), dragFailure(DragFailure::notDragging()));

  beginDrag();
  beginDrag();
  EXPECT_EQ(coordinator->lastInteractionFailure(), dragFailure(DragFailure::alreadyDragging()));
  EXPECT_TRUE(isDragging()) << "the first drag goes on";
  EXPECT_TRUE(moves().empty());
}

TEST_F(CompanionGroupDragTest, ANewDragWaitsUntilTheLastDragsMoveHasEnded) {
  beginDrag();
  auto& move = targetWork.zurirevi->replies.holdNext();
  dragTo({10, 5});
  // The panel cannot follow the next translation: the drag ends while its move still runs.
  presenter->replies.directives.answerNext(std::unexpected(
      CompanionPresentationFailure::contentWidthPanelMissing{CompanionPresentationMode::desktopAttachment}));
  dragTo({20, 5});
  ASSERT_FALSE(isDragging());

  // Begun now, a drag would take the target's frame from before that move and, once the move is
  // acknowledged, count the move as its own.
  beginDrag();
  EXPECT_EQ(coordinator->lastInteractionFailure(), dragFailure(DragFailure::alreadyDragging()));
  EXPECT_FALSE(isDragging());

  move.release(
      CompanionTargetWindowGeometryAcknowledgement::answering(moves().front(), moves().front().requestedFrame));
  poll();
  beginDrag();
  EXPECT_TRUE(isDragging());
  EXPECT_EQ(moves().size(), 1u);
}

TEST_F(CompanionGroupDragTest, StoppingDuringAMoveCancelsItAndEndsTheDragBeforeThePanelIsHidden) {
  beginDrag();
  auto& move = targetWork.zurirevi->replies.holdNext();
  dragTo({10, 5});
  ASSERT_TRUE(run(coordinator->stop()).has_value());
  EXPECT_TRUE(move.wasCancelled());
  EXPECT_FALSE(isDragging());
  EXPECT_FALSE(coordinator->hasTask(Task::dragOperation));
  EXPECT_FALSE(presenter->applied.back().first.visibility.isVisible());
  EXPECT_EQ(coordinator->lastInteractionFailure(), std::nullopt) << "a cancelled move records nothing";
}

class CompanionGroupDragRefusalTest : public ::testing::Test,
                                      public companion_presentation_testing::CompanionCoordinatorHarness {
 protected:
  void SetUp() override {
    start();
    presenter->setInteractionHandler(coordinator->panelInteractionHandler());
  }
  void beginDrag() {
    presenter->interact(Interaction::dragBegan{{{1000, 200, 430, 640}}});
    poll();
  }
};

TEST_F(CompanionGroupDragRefusalTest, ADragBeforeThePanelIsShownIsRefused) {
  beginDrag();
  EXPECT_EQ(coordinator->lastInteractionFailure(), CompanionInteractionFailure::presentationNotVisible());
  EXPECT_FALSE(coordinator->dragAndSpaces().dragContext);
}

TEST_F(CompanionGroupDragRefusalTest, AFullScreenTileCannotBeDragged) {
  observe({.fullscreen = WindowFullscreen::fullscreen});
  ASSERT_EQ(presenter->shownMode, CompanionPresentationMode::fullscreenTile);
  beginDrag();
  EXPECT_EQ(coordinator->lastInteractionFailure(), CompanionInteractionFailure::fullscreenTileDragUnsupported());
  EXPECT_FALSE(coordinator->dragAndSpaces().dragContext);
}

}  // namespace
}  // namespace wayfern::companion_drag_scenario_tests
