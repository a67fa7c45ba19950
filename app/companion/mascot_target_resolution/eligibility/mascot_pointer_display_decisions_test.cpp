#include <gtest/gtest.h>

#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/eligibility_expectations.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/eligibility_world.hpp"

namespace wayfern {
namespace mascot_pointer_display_decisions_test {

using Reason = MascotWindowIneligibilityReason;
using Failure = MascotWindowEligibilityPolicyFailure;
using Decision = MascotWindowEligibilityDecision;
using SpaceDecision = MascotActiveSpaceEligibilityDecision;
using Basis = MascotPointerDisplaySelectionBasis;
using testing::confirmedCandidate;
using testing::confirmedWindow;
using testing::rejected;

// Top-left window-server frames inside each display.
constexpr platform::DesktopRect kOnDisplay1{100, 100, 800, 600};
constexpr platform::DesktopRect kOnDisplay2{2000, 100, 800, 600};
// Bottom-left pointer locations.
constexpr platform::DesktopPoint kOverDisplay1{400, 500};
constexpr platform::DesktopPoint kOverDisplay2{2400, 500};
constexpr platform::DesktopPoint kOffTheDesktop{-500, 500};

class MascotPointerDisplayDecisions : public testing::EligibilityWorld {
 protected:
  MascotWindowEligibilityResult<Decision> visualScan() { return settle(policy->visualFrontmostScan(order())); }
  MascotWindowEligibilityResult<Decision> visualDecision(std::int32_t frontmost) {
    return settle(policy->visualFrontmostDecision(frontmost, order()));
  }
  MascotWindowEligibilityResult<SpaceDecision> spaceDecision(std::int32_t frontmost) {
    return settle(policy->activeSpaceDecision(frontmost, order()));
  }
  std::size_t pointerReads() const { return desktop->callCount(platform::SimulatedDesktopOperation::mouseLocation); }

  static const std::vector<MascotRejectedWindowCandidate>& visualRejections(const Decision& decision) {
    static const std::vector<MascotRejectedWindowCandidate> none;
    const auto* unavailable = std::get_if<Decision::visualFrontmostHasNoEligibleWindow>(&decision.value);
    EXPECT_NE(unavailable, nullptr) << "the decision confirms a window";
    return unavailable != nullptr ? unavailable->rejections : none;
  }
};

TEST_F(MascotPointerDisplayDecisions, AWindowOnAnotherDisplayNeverWinsHoweverFarInFront) {
  addWindow(3, kApp, kOnDisplay2, 2);
  addWindow(2, kApp, kOnDisplay2, 2);
  addWindow(1, kOtherApp, kOnDisplay1, 1);  // frontmost of all
  desktop->setPointerLocation(kOverDisplay2);
  const auto decision = visualScan();
  ASSERT_TRUE(decision);
  const auto* winner = confirmedCandidate(*decision);
  ASSERT_NE(winner, nullptr);
  EXPECT_EQ(winner->orderingCandidate.identity, (WindowIdentity{2, kApp}));
  ASSERT_TRUE(winner->pointerDisplaySelection);
  EXPECT_EQ(winner->pointerDisplaySelection->displayID, 2u);
  EXPECT_EQ(winner->pointerDisplaySelection->basis, Basis::observed);
  EXPECT_EQ(winner->pointerDisplaySelection->pointer.location, (AppKitGlobalPoint{{2400, 500}}));
  EXPECT_EQ(winner->pointerDisplaySelection->pointer.evidence.source, WindowEvidenceSource::pointerLocation);
  // The window behind the winner costs nothing; the one on display 1 one managed-display query.
  EXPECT_EQ(controls->callCount({3, kApp}), 0);
  EXPECT_EQ(managedDisplays->callCount(), 2);
  EXPECT_EQ(decision->signature(),
            MascotWindowEligibilityDecisionSignature(MascotWindowEligibilityDecisionSignature::confirmed{
                {2, kApp}, signature(winner->fullscreenWindowFrame), 2u}));
}

TEST_F(MascotPointerDisplayDecisions, WithoutAnEligibleWindowOnThePointerDisplayEveryOtherWindowIsReported) {
  addWindow(1, kApp, kOnDisplay1, 1);
  addWindow(2, kOtherApp, {100, 100, 100, 100}, 2);
  addWindow(3, kOtherApp, kOnDisplay1, 1);
  desktop->setPointerLocation(kOverDisplay2);
  const auto decision = visualScan();
  ASSERT_TRUE(decision);
  EXPECT_EQ(visualRejections(*decision),
            (std::vector{rejected(3, kOtherApp, Reason::outsidePointerDisplay{1, 2}),
                         rejected(2, kOtherApp, Reason::narrowerThanLayoutMinimum{100, kMinimumTargetWidth}),
                         rejected(1, kApp, Reason::outsidePointerDisplay{1, 2})}));
}

TEST_F(MascotPointerDisplayDecisions, ThePointerOffTheDesktopKeepsTheDisplayItLastLeftWhileItExists) {
  addWindow(1, kApp, kOnDisplay1, 1);
  addWindow(2, kApp, kOnDisplay2, 2);
  desktop->setPointerLocation(kOverDisplay1);
  ASSERT_TRUE(visualScan());
  desktop->setPointerLocation(kOverDisplay2);
  ASSERT_TRUE(visualScan());
  desktop->setPointerLocation(kOffTheDesktop);

  const auto retained = visualScan();
  ASSERT_TRUE(retained);
  const auto* winner = confirmedCandidate(*retained);
  ASSERT_NE(winner, nullptr);
  EXPECT_EQ(winner->orderingCandidate.identity, (WindowIdentity{2, kApp}));
  EXPECT_EQ(winner->pointerDisplaySelection->displayID, 2u);
  EXPECT_EQ(winner->pointerDisplaySelection->basis, Basis::retainedAfterPointerExitedDesktop);

  // Display 2 is disconnected: the retention goes with it, even when the pointer then comes back.
  desktop->setScreens({{platform::RecordValue::integer(1), kDisplay1, kDisplay1}});
  const auto gone = visualScan();
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), Failure(Failure::pointerOutsideDisplays{{{-500, 500}}}));
  EXPECT_EQ(policy->pointerDisplayRetention().retainedDisplayID, std::nullopt);
  desktop->setScreens({{platform::RecordValue::integer(1), kDisplay1, kDisplay1},
                       {platform::RecordValue::integer(2), kDisplay2, kDisplay2}});
  EXPECT_FALSE(visualScan());
}

TEST_F(MascotPointerDisplayDecisions, APointerOnOverlappingDisplaysIsAmbiguousAndKeepsTheRetainedDisplay) {
  addWindow(1, kApp, kOnDisplay1, 1);
  ASSERT_TRUE(visualScan());
  const platform::DesktopRect overlapping{1000, 0, 1920, 1080};
  desktop->setScreens({{platform::RecordValue::integer(1), kDisplay1, kDisplay1},
                       {platform::RecordValue::integer(3), overlapping, overlapping}});
  desktop->setPointerLocation({1500, 500});
  const auto decision = visualScan();
  ASSERT_FALSE(decision);
  EXPECT_EQ(decision.error(), Failure(Failure::pointerDisplayAmbiguous{{{1500, 500}}, {1, 3}}));
  EXPECT_EQ(policy->pointerDisplayRetention().retainedDisplayID, 1u);
}

TEST_F(MascotPointerDisplayDecisions, AnUnusableManagedDisplayEndsTheDecision) {
  addWindow(2, kApp, kOnDisplay2, 2);
  addWindow(1, kApp, kOnDisplay1, 7);  // managed by a display the topology does not have
  desktop->setPointerLocation(kOverDisplay2);
  const auto notInTopology = visualScan();
  ASSERT_FALSE(notInTopology);
  EXPECT_EQ(notInTopology.error(), Failure(Failure::managedDisplay{WindowManagedDisplayFailure::displayNotInTopology{7}}));
  // Decided before the walk, the pointer display is retained all the same.
  EXPECT_EQ(policy->pointerDisplayRetention().retainedDisplayID, 2u);

  desktop->failNextCalls(platform::SimulatedDesktopOperation::copyManagedDisplayForWindow, 3);
  const auto unreadable = visualScan();
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), Failure(Failure::managedDisplay{WindowManagedDisplayFailure::queryFailed{{1, kApp}}}));
  EXPECT_EQ(controls->callCount({2, kApp}), 0);
}

TEST_F(MascotPointerDisplayDecisions, AnUnreadableDesktopFailsBeforeThePointerIsRead) {
  addWindow(1, kApp, kOnDisplay1, 1);
  desktop->setScreens({});
  const auto decision = visualScan();
  ASSERT_FALSE(decision);
  EXPECT_EQ(decision.error(), Failure(Failure::desktopTopology{DisplayTopologyError::noDisplays{}}));
  EXPECT_EQ(pointerReads(), 0u);
}

TEST_F(MascotPointerDisplayDecisions, ThisApplicationsWindowGivesWayToTheFrontmostApplication) {
  addWindow(2, kOtherApp, {300, 200, 800, 600}, 1);
  addWindow(1, kOwnProcess, kOnDisplay1, 1);  // the conversation window, in front
  owned->registerWindow(1);
  desktop->setPointerLocation(kOverDisplay1);

  const auto visual = visualDecision(kOtherApp);
  ASSERT_TRUE(visual);
  EXPECT_EQ(confirmedWindow(*visual), (WindowIdentity{2, kOtherApp}));
  EXPECT_FALSE(confirmedCandidate(*visual)->pointerDisplaySelection);  // the application's own decision

  const auto space = spaceDecision(kOtherApp);
  ASSERT_TRUE(space);
  const auto* workspace = std::get_if<SpaceDecision::workspace>(&space->value);
  ASSERT_NE(workspace, nullptr);
  EXPECT_EQ(confirmedWindow(workspace->decision), (WindowIdentity{2, kOtherApp}));
  EXPECT_FALSE(confirmedCandidate(workspace->decision)->pointerDisplaySelection);

  // Frontmost itself, this application keeps its own window.
  const auto own = visualDecision(kOwnProcess);
  ASSERT_TRUE(own);
  EXPECT_EQ(confirmedWindow(*own), (WindowIdentity{1, kOwnProcess}));
}

TEST_F(MascotPointerDisplayDecisions, TheVisualWinnerOfAnotherApplicationStandsBesideTheFrontmostDecision) {
  addWindow(3, kApp, kOnDisplay2, 2);
  addWindow(2, kApp, kOnDisplay1, 1);
  addWindow(1, kOtherApp, {300, 200, 800, 600}, 1);
  desktop->setPointerLocation(kOverDisplay1);
  const struct {
    const char* name;
    std::int32_t frontmost;
  } cases[] = {{"another application frontmost", kApp}, {"this application frontmost", kOwnProcess}};
  for (const auto& c : cases) {
    const auto space = spaceDecision(c.frontmost);
    ASSERT_TRUE(space) << c.name;
    const auto* windowServer = std::get_if<SpaceDecision::windowServer>(&space->value);
    ASSERT_NE(windowServer, nullptr) << c.name;
    EXPECT_EQ(windowServer->candidate.orderingCandidate.identity, (WindowIdentity{1, kOtherApp})) << c.name;
    EXPECT_EQ(windowServer->candidate.pointerDisplaySelection->displayID, 1u) << c.name;
    if (c.frontmost == kApp) {
      EXPECT_EQ(confirmedWindow(windowServer->workspaceDecision), (WindowIdentity{2, kApp})) << c.name;
    } else {
      EXPECT_EQ(windowServer->workspaceDecision.signature(),
                MascotWindowEligibilityDecisionSignature(
                    MascotWindowEligibilityDecisionSignature::frontmostApplicationNotOrderedOnScreen{kOwnProcess}))
          << c.name;
    }
  }
}

TEST_F(MascotPointerDisplayDecisions, TheFrontmostApplicationsVisualWinnerIsTheWorkspacesAnswer) {
  addWindow(1, kApp, kOnDisplay2, 2);
  desktop->setPointerLocation(kOverDisplay2);
  const auto space = spaceDecision(kApp);
  ASSERT_TRUE(space);
  const auto* workspace = std::get_if<SpaceDecision::workspace>(&space->value);
  ASSERT_NE(workspace, nullptr);
  ASSERT_EQ(confirmedWindow(workspace->decision), (WindowIdentity{1, kApp}));
  EXPECT_EQ(confirmedCandidate(workspace->decision)->pointerDisplaySelection->displayID, 2u);
}

TEST_F(MascotPointerDisplayDecisions, NoVisualWinnerLeavesTheFrontmostDecisionWithTheDesktopsRejections) {
  addWindow(1, kApp, kOnDisplay1, 1);
  desktop->setPointerLocation(kOverDisplay2);
  const auto space = spaceDecision(kApp);
  ASSERT_TRUE(space);
  const auto* unavailable = std::get_if<SpaceDecision::unavailable>(&space->value);
  ASSERT_NE(unavailable, nullptr);
  EXPECT_EQ(confirmedWindow(unavailable->workspaceDecision), (WindowIdentity{1, kApp}));
  EXPECT_EQ(unavailable->globalRejections, std::vector{rejected(1, kApp, Reason::outsidePointerDisplay{1, 2})});
}

TEST_F(MascotPointerDisplayDecisions, AFailedFrontmostDecisionEndsTheActiveSpaceDecisionWithoutAVisualScan) {
  addWindow(1, kApp, kOnDisplay1, 1);
  desktop->setScreens({});
  const auto space = spaceDecision(kApp);
  ASSERT_FALSE(space);
  EXPECT_EQ(space.error(), Failure(Failure::desktopTopology{DisplayTopologyError::noDisplays{}}));
  EXPECT_EQ(pointerReads(), 0u);
  EXPECT_EQ(policy->pointerDisplayRetention().retainedDisplayID, std::nullopt);
}

TEST_F(MascotPointerDisplayDecisions, ThePointerDisplayHoldsWhileAClassificationIsAwaited) {
  addWindow(2, kApp, kOnDisplay2, 2);
  addWindow(1, kApp, kOnDisplay1, 1);
  controls->hold({1, kApp});
  desktop->setPointerLocation(kOverDisplay1);
  auto deciding = start(policy->visualFrontmostScan(order()));
  desktop->setPointerLocation(kOverDisplay2);  // moves during the decision
  controls->setOutcome({1, kApp}, WindowStandardControlClassificationOutcome::controls{});
  controls->release({1, kApp});
  io.poll();
  ASSERT_EQ(deciding.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  const auto decision = deciding.get();
  ASSERT_TRUE(decision);
  EXPECT_EQ(visualRejections(*decision), (std::vector{rejected(1, kApp, Reason::missingStandardWindowControls{}),
                                                      rejected(2, kApp, Reason::outsidePointerDisplay{2, 1})}));
}

}  // namespace mascot_pointer_display_decisions_test
}  // namespace wayfern
