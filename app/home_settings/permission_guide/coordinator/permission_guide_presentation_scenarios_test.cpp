#include "app/home_settings/permission_guide/coordinator/permission_guide_presentation_coordinator.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/home_settings/permission_guide/coordinator/testing/permission_guide_coordinator_fixture.hpp"

namespace wayfern {
namespace {

class PermissionGuidePresentationScenarios : public testing::PermissionGuideCoordinatorFixture {
 protected:
  using Step = std::function<void(PermissionGuidePresentationScenarios&)>;

  struct Scenario {
    const char* name;
    std::vector<Step> steps;
    Log panel;                             // what the panel was told, in order
    std::optional<Completion> completion;  // how the presentation ended; none while it runs
  };

  static Step show(double x, double y) {
    return [=](PermissionGuidePresentationScenarios& s) { s.showWindowAt(x, y); };
  }
  static Step facts(std::vector<WindowObservedFact> reported, Source source = Source::windowServer) {
    return [=](PermissionGuidePresentationScenarios& s) { s.report(reported, source); };
  }
  static Step settingsActive() {
    return [](PermissionGuidePresentationScenarios& s) { s.activateSettings(); };
  }
  static Step otherActive() {
    return [](PermissionGuidePresentationScenarios& s) { s.activate(kFrontmost); };
  }
  static Step windowEvent(WindowObservationEvent event, Source source = Source::windowServer) {
    return [=](PermissionGuidePresentationScenarios& s) {
      (source == Source::accessibility ? s.accessibility : s.windowServer)->send(event);
      s.io.poll();
    };
  }
  static Step ownerFinishes(Completion completion) {
    return [=](PermissionGuidePresentationScenarios& s) {
      s.coordinator->finish(completion);
      s.io.poll();
    };
  }
  static Step panelFailsNext(PermissionGuidePresentationFailure failure) {
    return [=](PermissionGuidePresentationScenarios& s) { s.presenter->failNextDirective(failure); };
  }

  void run(const Scenario& scenario) {
    SCOPED_TRACE(scenario.name);
    beginPresentation();
    ASSERT_TRUE(start());
    for (const Step& step : scenario.steps) step(*this);

    EXPECT_EQ(presenter->log(), scenario.panel);
    if (!scenario.completion) {
      EXPECT_TRUE(completions.empty());
      EXPECT_TRUE(coordinator->isRunning());
      return;
    }
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions.front().first, requestID);
    EXPECT_EQ(completions.front().second, *scenario.completion);
    EXPECT_TRUE(coordinator->isFinished());
    EXPECT_FALSE(coordinator->isRunning());
    EXPECT_EQ(controller->state(), WindowObservationController::State::finished);
    const bool failed = std::holds_alternative<Completion::failed>(scenario.completion->value);
    EXPECT_EQ(surface->targetState().phase(),
              failed ? PermissionGuideTargetPhase::failed : PermissionGuideTargetPhase::inactive);
    EXPECT_EQ(surface->retiredRequestIDs().contains(requestID), !failed);
    EXPECT_FALSE(surface->directive());

    // Nothing reaches the panel or the owner afterwards.
    showWindowAt(600, 300);
    activateSettings();
    EXPECT_EQ(presenter->log(), scenario.panel);
    EXPECT_EQ(completions.size(), 1u);
  }
};

// The window at (200, 150, 780, 640) puts the panel at (488, 174, 480, 96): 12 points inside its right
// edge, 24 points above its bottom edge.
TEST_F(PermissionGuidePresentationScenarios, TheWindowsCourseBecomesOrderedDirectives) {
  const Scenario scenarios[] = {
      {"nothing is shown while another application is active", {show(200, 150), show(300, 150)}, {}, std::nullopt},
      {"activating the settings application shows the latest snapshot",
       {show(200, 150), settingsActive()},
       {"#0 visible (488, 174, 480, 96)"},
       std::nullopt},
      {"a fact not observed yet keeps the guide waiting",
       {settingsActive(), facts({WindowObservedFact::lifecycle{WindowLifecycle::live}}), show(200, 150)},
       {"#0 visible (488, 174, 480, 96)"},
       std::nullopt},
      {"switching to another application hides it",
       {show(200, 150), settingsActive(), otherActive(), settingsActive()},
       {"#0 visible (488, 174, 480, 96)", "#1 hidden targetUnavailable", "#2 visible (488, 174, 480, 96)"},
       std::nullopt},
      {"an unchanged frame issues nothing, a moved window the next command",
       {show(200, 150), settingsActive(), show(200, 150),
        windowEvent(WindowObservationEvent::geometryInteraction{kTarget, WindowGeometryInteractionKind::moved,
                                                                testing::evidenceOf(Source::accessibility)},
                    Source::accessibility),
        show(300, 150)},
       {"#0 visible (488, 174, 480, 96)", "#1 visible (588, 174, 480, 96)"},
       std::nullopt},
      {"minimised and restored",
       {show(200, 150), settingsActive(), facts({WindowObservedFact::lifecycle{WindowLifecycle::minimized}}),
        facts({WindowObservedFact::lifecycle{WindowLifecycle::live}})},
       {"#0 visible (488, 174, 480, 96)", "#1 hidden targetMinimized", "#2 visible (488, 174, 480, 96)"},
       std::nullopt},
      {"a space transition and a window ordered out",
       {show(200, 150), settingsActive(), facts({WindowObservedFact::spacePhase{DesktopSpacePhase::transitioning}}),
        facts({WindowObservedFact::spacePhase{DesktopSpacePhase::stable},
               WindowObservedFact::visibility{WindowVisibility::notOrderedOnScreen}})},
       {"#0 visible (488, 174, 480, 96)", "#1 hidden spaceTransition"},
       std::nullopt},
      {"the window closes",
       {show(200, 150), settingsActive(),
        windowEvent(WindowObservationEvent::targetClosed{kTarget, testing::evidenceOf(Source::windowServer)})},
       {"#0 visible (488, 174, 480, 96)", "#1 hidden targetUnavailable", "close"},
       Completion::targetClosed{}},
      {"the window's process ends",
       {show(200, 150), settingsActive(),
        windowEvent(
            WindowObservationEvent::processTerminated{kTarget.processID, testing::evidenceOf(Source::windowServer)})},
       {"#0 visible (488, 174, 480, 96)", "#1 hidden targetUnavailable", "close"},
       Completion::targetProcessTerminated{}},
      {"a snapshot with the window closed",
       {show(200, 150), facts({WindowObservedFact::lifecycle{WindowLifecycle::closed}})},
       {"close"},
       Completion::targetClosed{}},
      {"a snapshot with the process ended",
       {show(200, 150), settingsActive(), facts({WindowObservedFact::lifecycle{WindowLifecycle::processTerminated}})},
       {"#0 visible (488, 174, 480, 96)", "#1 hidden targetUnavailable", "close"},
       Completion::targetProcessTerminated{}},
  };
  for (const Scenario& scenario : scenarios) run(scenario);
}

TEST_F(PermissionGuidePresentationScenarios, TheOwnersCompletionsHideThePanelWithTheirReason) {
  const Log shown = {"#0 visible (488, 174, 480, 96)"};
  const auto endedWith = [&](const char* hidden) {
    Log log = shown;
    log.push_back(hidden);
    log.push_back("close");
    return log;
  };
  const Scenario scenarios[] = {
      {"dismissed by the user",
       {show(200, 150), settingsActive(), ownerFinishes(Completion::userDismissed{})},
       endedWith("#1 hidden userClosed"),
       Completion::userDismissed{}},
      {"replaced by a new request",
       {show(200, 150), settingsActive(), ownerFinishes(Completion::replaced{})},
       endedWith("#1 hidden targetChanged"),
       Completion::replaced{}},
      {"the permission was granted",
       {show(200, 150), settingsActive(), ownerFinishes(Completion::permissionGranted{})},
       endedWith("#1 hidden coordinatorStopped"),
       Completion::permissionGranted{}},
      {"the application terminates",
       {show(200, 150), settingsActive(), ownerFinishes(Completion::applicationTerminated{})},
       endedWith("#1 hidden coordinatorStopped"),
       Completion::applicationTerminated{}},
      {"dismissed while hidden: no hidden directive",
       {show(200, 150), ownerFinishes(Completion::userDismissed{})},
       {"close"},
       Completion::userDismissed{}},
      {"the first finish counts",
       {show(200, 150), settingsActive(), ownerFinishes(Completion::permissionGranted{}),
        ownerFinishes(Completion::userDismissed{})},
       endedWith("#1 hidden coordinatorStopped"),
       Completion::permissionGranted{}},
  };
  for (const Scenario& scenario : scenarios) run(scenario);
}

TEST_F(PermissionGuidePresentationScenarios, FailuresAfterTheStartCloseThePanelAndEndTheGuide) {
  const WindowObservationSourceError streamFailure =
      WindowObservationSourceError::streamFailed{Source::windowServer, -7};
  const PermissionGuidePresentationFailure panelRefusal =
      PermissionGuidePresentationFailure::visibilityPostconditionMismatch{{surfaceID, 0}, true, false};
  // Too narrow for the panel: 300 points leave 276 inside the insets, below the minimum width of 360.
  WindowGeometry narrow = testing::geometryAt(10, 150, 200, 640);
  narrow.visibleScreenFrame = testing::globalRect(0, 0, 300, 1080);
  const Scenario scenarios[] = {
      {"the controller fails",
       {show(200, 150), settingsActive(), windowEvent(WindowObservationEvent::sourceFailed{streamFailure})},
       {"#0 visible (488, 174, 480, 96)", "close"},
       Completion::failed{CoordinatorFailure::observationStart{
           WindowObservationControllerFailure::observation{Source::windowServer, streamFailure}}}},
      {"the display is too narrow for the panel",
       {settingsActive(), facts({WindowObservedFact::lifecycle{WindowLifecycle::live},
                                 WindowObservedFact::spacePhase{DesktopSpacePhase::stable},
                                 WindowObservedFact::visibility{WindowVisibility::orderedOnScreen},
                                 WindowObservedFact::geometry{narrow}})},
       {"close"},
       Completion::failed{
           CoordinatorFailure::placement{PermissionGuidePlacementFailure::insufficientVisibleWidth{276, 360}}}},
      {"the panel refuses to show",
       {panelFailsNext(panelRefusal), show(200, 150), settingsActive()},
       {"failed #0 visible (488, 174, 480, 96)", "close"},
       Completion::failed{CoordinatorFailure::presentation{panelRefusal}}},
      {"the panel refuses to hide",
       {show(200, 150), settingsActive(), panelFailsNext(panelRefusal), otherActive()},
       {"#0 visible (488, 174, 480, 96)", "failed #1 hidden targetUnavailable", "close"},
       Completion::failed{CoordinatorFailure::presentation{panelRefusal}}},
  };
  for (const Scenario& scenario : scenarios) run(scenario);
}

TEST_F(PermissionGuidePresentationScenarios, ContradictingSourcesFailTheSnapshotPolicy) {
  ASSERT_TRUE(start());
  showWindowAt(200, 150);
  activateSettings();
  report({WindowObservedFact::lifecycle{WindowLifecycle::minimized}}, Source::accessibility);

  EXPECT_EQ(presenter->log(), (Log{"#0 visible (488, 174, 480, 96)", "close"}));
  ASSERT_EQ(completions.size(), 1u);
  const auto* failed = std::get_if<Completion::failed>(&completions.front().second.value);
  ASSERT_TRUE(failed);
  const auto* policy = std::get_if<CoordinatorFailure::snapshotPolicy>(&failed->failure.value);
  ASSERT_TRUE(policy);
  const auto* conflict = std::get_if<PermissionGuideSnapshotPresentationFailure::factConflict>(&policy->failure.value);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->kind, WindowObservedFactKind::lifecycle);
  EXPECT_EQ(conflict->identity, kTarget);
  EXPECT_EQ(surface->targetState(), PermissionGuideTargetState(PermissionGuideTargetState::failed{
                                        requestID, PermissionGuideSurfaceIssue::snapshotPolicy{policy->failure}}));
}

}  // namespace
}  // namespace wayfern
