#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "app/companion/mascot_target_resolution/eligibility/testing/eligibility_expectations.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/eligibility_world.hpp"

namespace wayfern {
namespace mascot_window_eligibility_policy_test {

using Reason = MascotWindowIneligibilityReason;
using Failure = MascotWindowEligibilityPolicyFailure;
using Decision = MascotWindowEligibilityDecision;
using Outcome = WindowStandardControlClassificationOutcome;
using testing::confirmedCandidate;
using testing::confirmedWindow;
using testing::rejected;


class MascotWindowEligibilityScan : public testing::EligibilityWorld {
 protected:
  MascotWindowEligibilityResult<MascotWindowEligibilityScanResult> scanAll(const OnScreenWindowOrderSnapshot& order) {
    return settle(policy->scan(order.candidates, order));
  }
  MascotWindowEligibilityResult<Decision> frontmost(std::int32_t processID) {
    return settle(policy->frontmostApplicationDecision(processID, order()));
  }
  void addTransparentWindow(std::uint32_t windowID, std::int32_t processID) {
    platform::SimulatedWindow window{.windowID = windowID, .ownerProcessID = processID, .bounds = {100, 100, 800, 600}};
    window.alpha = 0;
    addWindow(window);
  }
};

TEST_F(MascotWindowEligibilityScan, AnEmptyListHasNoCandidateAndNoRejections) {
  const auto result = scanAll({});
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->candidate);
  EXPECT_TRUE(result->rejections.empty());
  EXPECT_EQ(topologyReads(), 0u);
}

TEST_F(MascotWindowEligibilityScan, WithoutSurvivorsOfTheFieldRulesTheDesktopIsNotRead) {
  addTransparentWindow(1, kApp);
  addWindow(2, kApp, {100, 100, 200, 600});
  desktop->setScreens({});  // a read would fail
  const auto result = scanAll(order());
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->candidate);
  EXPECT_EQ(result->rejections, (std::vector{rejected(2, kApp, Reason::narrowerThanLayoutMinimum{200, kMinimumTargetWidth}),
                                             rejected(1, kApp, Reason::transparent{0})}));
  EXPECT_EQ(controls->totalCallCount(), 0);
}

TEST_F(MascotWindowEligibilityScan, FieldRejectionsOfAllComeFirstAndSurvivorsBehindTheEligibleOneAreLeftOut) {
  // Front to back: 6 (off every display), 5 (no controls), 4 (eligible), 3 (eligible), 2 (too narrow), 1 (transparent).
  addTransparentWindow(1, kApp);
  addWindow(2, kApp, {100, 100, 276, 600});
  addWindow(3, kApp);
  addWindow(4, kApp);
  addWindow(5, kApp);
  addWindow(6, kApp, {-2000, 100, 800, 600});
  controls->setOutcome({5, kApp}, Outcome::controls{});
  const auto snapshot = order();
  const auto result = scanAll(snapshot);
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->candidate);
  EXPECT_EQ(result->candidate->orderingCandidate, snapshot.candidates[2]);
  EXPECT_FALSE(result->candidate->pointerDisplaySelection);
  EXPECT_EQ(result->rejections,
            (std::vector{rejected(2, kApp, Reason::narrowerThanLayoutMinimum{276, 276.9230769230769}),
                         rejected(1, kApp, Reason::transparent{0}), rejected(6, kApp, Reason::outsideDisplays{}),
                         rejected(5, kApp, Reason::missingStandardWindowControls{})}));
  // Accessibility only for survivors on a display, up to the eligible one; the topology once.
  EXPECT_EQ(controls->callCount({6, kApp}), 0);
  EXPECT_EQ(controls->callCount({5, kApp}), 1);
  EXPECT_EQ(controls->callCount({4, kApp}), 1);
  EXPECT_EQ(controls->callCount({3, kApp}), 0);
  EXPECT_EQ(topologyReads(), 1u);
}

TEST_F(MascotWindowEligibilityScan, TheStandardControlsDecideASurvivor) {
  const auto failure = AccessibilityObservationFailure::attributeRead{
      {1, kApp}, AccessibilityAttribute::standardWindowControls, AccessibilityFailureCode::Case::apiDisabled};
  const struct {
    const char* name;
    Outcome outcome;
    std::optional<Reason> rejection;  // nullopt: eligible
  } cases[] = {
      {"all three", testing::ScriptedStandardControlSource::allControls(), std::nullopt},
      {"only close", Outcome::controls{{WindowStandardControl::close}}, std::nullopt},
      {"only zoom", Outcome::controls{{WindowStandardControl::zoom}}, std::nullopt},
      {"none", Outcome::controls{}, Reason::missingStandardWindowControls{}},
      {"unavailable", Outcome::unavailable{failure}, Reason::standardWindowControlClassificationUnavailable{failure}},
      {"no top-level window", Outcome::notAccessibilityTopLevelWindow{}, Reason::notAccessibilityTopLevelWindow{}},
  };
  addWindow(1, kApp);
  const auto snapshot = order();
  for (const auto& c : cases) {
    policy->resetClassificationScope();
    controls->setOutcome({1, kApp}, c.outcome);
    const auto result = scanAll(snapshot);
    ASSERT_TRUE(result) << c.name;
    if (c.rejection) {
      EXPECT_FALSE(result->candidate) << c.name;
      EXPECT_EQ(result->rejections, std::vector{rejected(1, kApp, *c.rejection)}) << c.name;
    } else {
      EXPECT_TRUE(result->candidate) << c.name;
      EXPECT_TRUE(result->rejections.empty()) << c.name;
    }
  }
}

TEST_F(MascotWindowEligibilityScan, TheEligibleWindowCarriesItsClassificationAndItsFullScreenGroup) {
  addWindow(1, kApp, {0, 0, 1920, 1080});
  const auto snapshot = order();
  const auto result = scanAll(snapshot);
  ASSERT_TRUE(result && result->candidate);
  EXPECT_EQ(result->candidate->classificationEvidence.id,
            policy->classificationCache().entries().at({1, kApp}).classification.evidence.id);
  const auto* group = std::get_if<MascotFullscreenWindowFrameResolution::resolved>(&result->candidate->fullscreenWindowFrame.value);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->frame.memberIdentities, (std::vector<WindowIdentity>{{1, kApp}}));
  EXPECT_EQ(group->frame.frame, (AppKitGlobalRect{{0, 0, 1920, 1080}}));
}

TEST_F(MascotWindowEligibilityScan, AnUnusableFrameOfASurvivorEndsTheScan) {
  const double infinity = std::numeric_limits<double>::infinity();
  const auto candidate = [](std::uint32_t windowID, GeometryRect rect) {
    return OnScreenWindowCandidate{{windowID, kApp}, 0, {rect, WindowCoordinateSpace::windowServerGlobalTopLeft}, 0, true, 1};
  };
  const struct {
    const char* name;
    OnScreenWindowCandidate broken;
    WindowGeometryNormalizationError error;
  } cases[] = {
      {"infinite width", candidate(1, {100, 100, infinity, 600}),
       WindowGeometryNormalizationError::nonFiniteFrame{{{100, 100, infinity, 600}, WindowCoordinateSpace::windowServerGlobalTopLeft}}},
      {"infinite origin", candidate(1, {-infinity, 100, 800, 600}),
       WindowGeometryNormalizationError::nonFiniteFrame{{{-infinity, 100, 800, 600}, WindowCoordinateSpace::windowServerGlobalTopLeft}}},
      {"inverted width", candidate(1, {900, 100, -800, 600}),
       WindowGeometryNormalizationError::nonPositiveFrameSize{{{900, 100, -800, 600}, WindowCoordinateSpace::windowServerGlobalTopLeft}}},
  };
  for (const auto& c : cases) {
    // An eligible window behind it is not examined.
    const OnScreenWindowOrderSnapshot snapshot{{c.broken, candidate(2, {100, 100, 800, 600})}, {}};
    const auto result = scanAll(snapshot);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), Failure(Failure::geometry{c.error})) << c.name;
  }
  EXPECT_EQ(controls->totalCallCount(), 0);
}

TEST_F(MascotWindowEligibilityScan, AnUnreadableTopologyFailsTheScanAndKeepsTheCachedClassifications) {
  addWindow(1, kApp);
  const auto snapshot = order();
  ASSERT_TRUE(scanAll(snapshot));
  desktop->setScreens({});
  const auto failed = scanAll(snapshot);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), Failure(Failure::desktopTopology{DisplayTopologyError::noDisplays{}}));
  EXPECT_EQ(policy->classificationCache().entries().size(), 1u);
}

TEST_F(MascotWindowEligibilityScan, APartOfTheOrderIsScannedAgainstTheWholeOrder) {
  addWindow(1, kApp);
  addWindow(2, kOtherApp);
  const auto snapshot = order();
  const auto result = settle(policy->scan({snapshot.candidates[1]}, snapshot));
  ASSERT_TRUE(result && result->candidate);
  EXPECT_EQ(result->candidate->orderingCandidate.identity, (WindowIdentity{1, kApp}));
  EXPECT_EQ(controls->callCount({2, kOtherApp}), 0);
}

TEST_F(MascotWindowEligibilityScan, ExcludedProcessesAreExcluded) {
  makePolicy({kOtherApp});
  EXPECT_TRUE(policy->isExcluded(kOtherApp));
  EXPECT_FALSE(policy->isExcluded(kApp));
  addWindow(1, kOtherApp);
  const auto result = scanAll(order());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->rejections, std::vector{rejected(1, kOtherApp, Reason::excludedProcess{kOtherApp})});
}

using MascotFrontmostApplicationDecision = MascotWindowEligibilityScan;

TEST_F(MascotFrontmostApplicationDecision, AnApplicationWithoutWindowsIsNotOrderedOnScreen) {
  addWindow(1, kOtherApp);
  const auto decision = frontmost(kApp);
  ASSERT_TRUE(decision);
  EXPECT_EQ(decision->signature(),
            MascotWindowEligibilityDecisionSignature(MascotWindowEligibilityDecisionSignature::frontmostApplicationNotOrderedOnScreen{kApp}));
  EXPECT_EQ(controls->totalCallCount(), 0);
}

TEST_F(MascotFrontmostApplicationDecision, ConfirmsTheApplicationsFirstEligibleWindowAndDropsTheRejections) {
  addWindow(1, kApp);
  addTransparentWindow(2, kApp);
  addWindow(3, kOtherApp);  // frontmost of all, but of another application
  const auto decision = frontmost(kApp);
  ASSERT_TRUE(decision);
  EXPECT_EQ(confirmedWindow(*decision), (WindowIdentity{1, kApp}));
  EXPECT_EQ(controls->callCount({3, kOtherApp}), 0);
}

TEST_F(MascotFrontmostApplicationDecision, WithoutEligibleWindowsItReportsWhy) {
  addTransparentWindow(1, kApp);
  addWindow(2, kApp, {100, 100, 100, 100});
  addWindow(3, kOtherApp);
  const auto decision = frontmost(kApp);
  ASSERT_TRUE(decision);
  const auto* none = std::get_if<Decision::frontmostApplicationHasNoEligibleWindow>(&decision->value);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->processID, kApp);
  EXPECT_EQ(none->rejections, (std::vector{rejected(2, kApp, Reason::narrowerThanLayoutMinimum{100, kMinimumTargetWidth}),
                                           rejected(1, kApp, Reason::transparent{0})}));
}

TEST_F(MascotFrontmostApplicationDecision, ThisApplicationsAttachedSurfacesNeverCarryTheMascot) {
  addWindow(1, kOwnProcess);  // the conversation window
  addWindow(2, kOwnProcess);  // a companion panel over it
  addWindow(3, kOwnProcess);  // the mascot overlay
  addWindow(4, kOwnProcess);  // a window that has just closed
  owned->registerWindow(1);
  owned->registerWindow(2, MascotOwnedAttachedSurfaceKind::companion);
  owned->registerWindow(3, MascotOwnedAttachedSurfaceKind::mascotOverlay);
  const auto decision = frontmost(kOwnProcess);
  ASSERT_TRUE(decision);
  EXPECT_EQ(confirmedWindow(*decision), (WindowIdentity{1, kOwnProcess}));
  owned->registerWindow(1, MascotOwnedAttachedSurfaceKind::companion);
  const auto withoutConversation = frontmost(kOwnProcess);
  ASSERT_TRUE(withoutConversation);
  const auto* none = std::get_if<Decision::frontmostApplicationHasNoEligibleWindow>(&withoutConversation->value);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->rejections,
            (std::vector{rejected(4, kOwnProcess,
                                  Reason::ownedWindowClassificationUnavailable{
                                      MascotOwnedWindowClassificationUnavailability::windowNotRegistered{{4, kOwnProcess}}}),
                         rejected(3, kOwnProcess, Reason::ownedAttachedSurface{MascotOwnedAttachedSurfaceKind::mascotOverlay}),
                         rejected(2, kOwnProcess, Reason::ownedAttachedSurface{MascotOwnedAttachedSurfaceKind::companion}),
                         rejected(1, kOwnProcess, Reason::ownedAttachedSurface{MascotOwnedAttachedSurfaceKind::companion})}));
}

TEST_F(MascotFrontmostApplicationDecision, AFailedScanIsTheDecisionsFailure) {
  addWindow(1, kApp);
  desktop->setScreens({});
  const auto decision = frontmost(kApp);
  ASSERT_FALSE(decision);
  EXPECT_EQ(decision.error(), Failure(Failure::desktopTopology{DisplayTopologyError::noDisplays{}}));
}

}  // namespace mascot_window_eligibility_policy_test
}  // namespace wayfern
