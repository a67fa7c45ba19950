#include "app/companion/presentation/drag_and_spaces/companion_group_drag_context.hpp"

#include <gtest/gtest.h>

namespace companion_drag_tests {
namespace {

using namespace wayfern;

const AppKitGlobalRect targetFrame{{100, 200, 800, 600}};
const AppKitGlobalRect panelFrame{{900, 180, 430, 640}};

TEST(CompanionGroupDragContext, BeginsAtTheTargetsFrameWithNothingMoved) {
  const auto context = CompanionGroupDragContext::began(targetFrame, panelFrame);
  EXPECT_EQ(context.baseFrame, targetFrame);
  EXPECT_EQ(context.appliedFrame, targetFrame);
  EXPECT_EQ(context.baseCompanionFrame, panelFrame);
  EXPECT_EQ(context.latestTranslation, CompanionPanelTranslation{});
  EXPECT_EQ(context.submittedTranslation, CompanionPanelTranslation{});
  EXPECT_EQ(context.resolvedTranslation, CompanionPanelTranslation{});
  EXPECT_FALSE(context.hasAppliedTargetMovement);
  EXPECT_FALSE(context.hasEnded);
}

TEST(CompanionGroupDragContext, AGrowingDownwardTranslationMovesBothFramesDownInGlobalSpace) {
  auto context = CompanionGroupDragContext::began(targetFrame, panelFrame);
  context.latestTranslation = {10, 5};
  EXPECT_EQ(context.requestedTargetFrame(), (AppKitGlobalRect{{110, 195, 800, 600}}));
  EXPECT_EQ(context.dragFrame(false), (AppKitGlobalRect{{910, 175, 430, 640}}));
}

TEST(CompanionGroupDragContext, ThePanelFollowsTheTargetOnlyOnceEveryTranslationIsAcknowledged) {
  struct Case {
    const char* name;
    bool moveInFlight;
    CompanionPanelTranslation submitted;
    bool applied;
    bool usesResolved;
  };
  const CompanionPanelTranslation latest{40, 20};
  const Case cases[] = {
      {"settled", false, latest, true, true},
      {"move in flight", true, latest, true, false},
      {"newer translation waiting", false, {30, 20}, true, false},
      {"nothing acknowledged yet", false, latest, false, false},
      {"newer translation, nothing acknowledged", false, {0, 0}, false, false},
  };
  for (const auto& c : cases) {
    auto context = CompanionGroupDragContext::began(targetFrame, panelFrame);
    context.latestTranslation = latest;
    context.submittedTranslation = c.submitted;
    context.resolvedTranslation = {37, 21};
    context.hasAppliedTargetMovement = c.applied;
    const auto expected = c.usesResolved ? context.resolvedTranslation : latest;
    EXPECT_EQ(context.presentedTranslation(c.moveInFlight), expected) << c.name;
  }
}

TEST(CompanionGroupDragContext, AnAcknowledgementThreePointsLeftMovesThePanelThreePointsLeft) {
  auto context = CompanionGroupDragContext::began(targetFrame, panelFrame);
  context.latestTranslation = context.submittedTranslation = {10, 5};
  const auto moved = context.acknowledging({{107, 195, 800, 600}});
  EXPECT_EQ(moved.appliedFrame, (AppKitGlobalRect{{107, 195, 800, 600}}));
  EXPECT_EQ(moved.resolvedTranslation, (CompanionPanelTranslation{7, 5}));
  EXPECT_TRUE(moved.hasAppliedTargetMovement);
  EXPECT_EQ(moved.latestTranslation, context.latestTranslation);
  EXPECT_EQ(moved.dragFrame(false), (AppKitGlobalRect{{907, 175, 430, 640}}));
  // Moved up by the system, the panel goes up too.
  EXPECT_EQ(context.acknowledging({{110, 199, 800, 600}}).dragFrame(false), (AppKitGlobalRect{{910, 179, 430, 640}}));
}

}  // namespace
}  // namespace companion_drag_tests
