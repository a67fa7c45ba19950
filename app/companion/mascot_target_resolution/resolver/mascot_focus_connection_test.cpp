#include "app/companion/mascot_target_resolution/resolver/mascot_focus_connection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/testing/mascot_resolver_world.hpp"

namespace wayfern::focus_connection_test {
namespace {

using namespace testing;
using Event = MascotTargetResolutionEvent;
using FocusEvent = FocusedWindowDiscoveryEvent;
using Names = std::vector<std::string>;
using Trigger = MascotTargetEvaluationTrigger;
using SourceFailure = MascotFocusedWindowSourceFailure;
using State = MascotTargetResolver::State;

const auto kDiscoveryFailure = FocusedWindowDiscoveryFailure::focusedWindowRead{
    MascotResolverWorld::kEditor, AccessibilityFailureCode::Case::apiDisabled};

using MascotFocusConnectionTest = MascotResolverWorld;

TEST_F(MascotFocusConnectionTest, AnotherFocusedWindowThatIsFrontmostStartsANewSelection) {
  startReading();
  const auto first = eventsOf<Event::evaluating>().front().evaluation;
  addWindow(kEditorSecondWindow.windowID, kEditor, {150, 150, 800, 600});
  focus->focus(kEditorSecondWindow);
  settle();
  ASSERT_EQ(eventNamesFrom(2), (Names{"evaluating", "resolved"}));
  const auto evaluating = eventsOf<Event::evaluating>().back().evaluation;
  EXPECT_EQ(evaluating.trigger, Trigger::focusedWindowChanged);
  EXPECT_NE(evaluating.selectionID, first.selectionID) << "a new target window is a new selection";
  EXPECT_EQ(eventsOf<Event::resolved>().back().target.identity, kEditorSecondWindow);
  EXPECT_EQ(resolver->currentFocusedWindow()->identity, kEditorSecondWindow);
}

TEST_F(MascotFocusConnectionTest, TheSameFocusedWindowAgainIsReaffirmedInTheSameSelection) {
  startReading();
  focus->focus(kEditorWindow);
  settle();
  focus->focus(kEditorWindow);
  settle();
  ASSERT_EQ(eventNamesFrom(2), (Names{"evaluating", "resolved", "evaluating", "resolved"}));
  const auto evaluations = eventsOf<Event::evaluating>();
  EXPECT_EQ(evaluations[1].evaluation.trigger, Trigger::focusedWindowChanged);
  EXPECT_EQ(evaluations[2].evaluation.trigger, Trigger::focusedWindowReaffirmed);
  EXPECT_EQ(evaluations[2].evaluation.selectionID, evaluations[0].evaluation.selectionID);
}

TEST_F(MascotFocusConnectionTest, TheFirstEventCompletesTheEvaluationTheConnectionWasMadeFor) {
  // Front to back: the editor's two windows, the browser's behind them.
  addWindow(kBrowserWindow.windowID, kBrowser, {300, 200, 900, 700});
  addWindow(kEditorSecondWindow.windowID, kEditor, {150, 150, 800, 600});
  desktop->raiseWindow(kEditorWindow.windowID);
  // Windows still move when the activation's evaluation checks the order: nothing is published for it.
  delayedOrder.onRead = [this](bool) {
    if (orderReads++ != 1) return;
    desktop->raiseWindow(kBrowserWindow.windowID);
    desktop->raiseWindow(kEditorWindow.windowID);
  };
  startReading();
  ASSERT_EQ(eventNames(), Names{"evaluating"});
  ASSERT_TRUE(resolver->focusConnection());
  const auto open = eventsOf<Event::evaluating>().front().evaluation;
  focus->focus(kEditorWindow);
  settle();
  ASSERT_EQ(eventNames(), (Names{"evaluating", "resolved"})) << "the first event opened an evaluation of its own";
  EXPECT_EQ(eventsOf<Event::resolved>().front().target.evaluation, open);
}

TEST_F(MascotFocusConnectionTest, AFocusedWindowOfAnotherProcessIsAConflict) {
  startReading();
  focus->focus(kEditorWindow);
  settle();
  ASSERT_TRUE(resolver->currentFocusedWindow());
  focus->focus(kBrowserWindow);
  settle();
  ASSERT_EQ(eventNamesFrom(4), (Names{"evaluating", "conflicted"}));
  const auto conflicted = eventsOf<Event::conflicted>().back();
  const auto& conflict = std::get<MascotTargetConflict::focusedProcessDoesNotMatchFrontmost>(conflicted.conflict.value);
  EXPECT_EQ(conflict.frontmostProcessID, kEditor);
  EXPECT_EQ(conflict.focused.identity, kBrowserWindow);
  EXPECT_FALSE(resolver->currentFocusedWindow());
  EXPECT_EQ(resolver->orderingQueries().monitorState(),
            MascotOrderingMonitorState(MascotOrderingMonitorState::awaitingCandidate{}));
}

// A problem of the source is an incident that drops the connection; the resolver runs on.
struct SourceProblemCase {
  std::string name;
  FocusEvent event;
  SourceFailure failure;
};

class MascotFocusConnectionSourceProblemTest : public MascotResolverWorld,
                                               public ::testing::WithParamInterface<SourceProblemCase> {};

TEST_P(MascotFocusConnectionSourceProblemTest, PublishesAnIncidentAndReadsNoMore) {
  startReading();
  const auto connection = resolver->focusConnection()->id;
  focus->send(GetParam().event);
  settle();
  ASSERT_EQ(eventNamesFrom(2), Names{"focusedWindowSourceFailed"});
  const auto incident = eventsOf<Event::focusedWindowSourceFailed>().back().incident;
  EXPECT_EQ(incident.connectionID, connection);
  EXPECT_EQ(incident.processID, kEditor);
  EXPECT_EQ(incident.failure, GetParam().failure);
  EXPECT_EQ(incident.evaluation, eventsOf<Event::evaluating>().back().evaluation);
  EXPECT_FALSE(resolver->focusConnection());
  EXPECT_FALSE(resolver->currentFocusedWindow());
  EXPECT_EQ(resolver->state(), State::running);
  // Later events of that connection are not read.
  focus->focus(kEditorWindow);
  settle();
  EXPECT_EQ(eventNamesFrom(2), Names{"focusedWindowSourceFailed"});
  // The next activation connects again.
  desktop->activateApplication(kEditor);
  settle();
  EXPECT_EQ(focus->subscribedProcesses(), (std::vector<std::int32_t>{kEditor, kEditor}));
  EXPECT_TRUE(resolver->focusConnection());
}

INSTANTIATE_TEST_SUITE_P(
    Problems, MascotFocusConnectionSourceProblemTest,
    ::testing::Values(
        SourceProblemCase{"UnavailableForAnotherProcess",
                          FocusEvent::unavailable{MascotResolverWorld::kBrowser,
                                                  FocusedWindowAvailabilityReason::noFocusedWindow{},
                                                  ScriptedFocusedWindowSource::evidence()},
                          SourceFailure::availabilityProcessMismatch{MascotResolverWorld::kEditor,
                                                                     MascotResolverWorld::kBrowser}},
        SourceProblemCase{"SourceFailed", FocusEvent::sourceFailed{kDiscoveryFailure},
                          SourceFailure::discovery{kDiscoveryFailure}}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(MascotFocusConnectionTest, AnEndedFocusStreamIsAnIncidentAndClearsTheConnection) {
  startReading();
  focus->streams().back()->finish();
  settle();
  ASSERT_EQ(eventNamesFrom(2), Names{"focusedWindowSourceFailed"});
  EXPECT_EQ(eventsOf<Event::focusedWindowSourceFailed>().back().incident.failure,
            SourceFailure(SourceFailure::streamEndedUnexpectedly{}));
  EXPECT_FALSE(resolver->focusConnection());
  EXPECT_EQ(resolver->state(), State::running);
}

TEST_F(MascotFocusConnectionTest, ASubscriptionThatFailsLeavesNoConnection) {
  focus->failNextObserve(kDiscoveryFailure);
  startReading();
  ASSERT_EQ(eventNamesFrom(2), Names{"focusedWindowSourceFailed"});
  EXPECT_EQ(eventsOf<Event::focusedWindowSourceFailed>().back().incident.failure,
            SourceFailure(SourceFailure::discovery{kDiscoveryFailure}));
  EXPECT_FALSE(resolver->focusConnection());
  EXPECT_FALSE(resolver->focusConnectionPending());
}

TEST_F(MascotFocusConnectionTest, ASubscriptionThatNeverAnswersIsAnIncidentAtItsDeadline) {
  focus->holdNextObserve();  // never released: a hung application
  startReading();
  EXPECT_TRUE(resolver->focusConnectionPending());
  advance(kMascotFocusSubscriptionDeadline - std::chrono::milliseconds(1));
  EXPECT_FALSE(resolver->focusConnection());
  ASSERT_TRUE(eventsOf<Event::focusedWindowSourceFailed>().empty()) << "given up before the deadline";
  advance(std::chrono::milliseconds(1));
  const auto incidents = eventsOf<Event::focusedWindowSourceFailed>();
  ASSERT_EQ(incidents.size(), 1u);
  EXPECT_EQ(incidents.front().incident.failure,
            SourceFailure(SourceFailure::discovery{FocusedWindowDiscoveryFailure::observerCreationFailed{
                kEditor, AccessibilityFailureCode::Case::cannotComplete}}));
  EXPECT_FALSE(resolver->focusConnectionPending());
  // The mascot is not frozen: another application is followed at once.
  addWindow(kBrowserWindow.windowID, kBrowser, {300, 200, 900, 700});
  desktop->activateApplication(kBrowser);
  settle();
  EXPECT_EQ(eventsOf<Event::resolved>().back().target.identity, kBrowserWindow);
  EXPECT_EQ(resolver->focusConnection()->processID, kBrowser);
}

TEST_F(MascotFocusConnectionTest, AnOvertakenSubscriptionIsDroppedWithoutIncident) {
  focus->holdNextObserve();
  startReading();
  addWindow(kBrowserWindow.windowID, kBrowser, {300, 200, 900, 700});
  desktop->activateApplication(kBrowser);
  settle();
  ASSERT_EQ(resolver->focusConnection()->processID, kBrowser);
  focus->releaseHeldObserve();  // the editor's subscription answers late
  settle();
  EXPECT_EQ(resolver->focusConnection()->processID, kBrowser);
  EXPECT_TRUE(eventsOf<Event::focusedWindowSourceFailed>().empty());
  // Whether the late subscription was cancelled or answered, only the browser's stream is held.
  int held = 0;
  for (const auto& stream : focus->streams()) held += stream.use_count() > 1 ? 1 : 0;
  EXPECT_EQ(held, 1) << "the late stream was kept";
}

TEST_F(MascotFocusConnectionTest, ALateSubscriptionAfterStopChangesNothing) {
  focus->holdNextObserve();
  startReading();
  const auto published = eventCount();
  resolver->stop();
  settle();
  focus->releaseHeldObserve();
  settle();
  EXPECT_EQ(eventCount(), published);
  EXPECT_FALSE(resolver->focusConnection());
}

TEST_F(MascotFocusConnectionTest, AFocusEventDuringAnActiveSpaceEvaluationChangesNothing) {
  startReading();
  const auto published = eventCount();
  // The space evaluation's reading takes a while; a focus event arrives meanwhile.
  delayedOrder.setNextLatencies({std::chrono::milliseconds(20)});
  desktop->postWorkspaceNotification({std::string(platform::workspace_notification::activeSpaceDidChange), {}});
  settle();
  ASSERT_TRUE(resolver->evaluation().activeSpaceEvaluationInFlight());
  addWindow(kEditorSecondWindow.windowID, kEditor, {150, 150, 800, 600});
  focus->focus(kEditorSecondWindow);
  settle();
  EXPECT_FALSE(resolver->currentFocusedWindow()) << "the focus event was applied";
  advance(std::chrono::milliseconds(20));
  for (const auto& evaluating : eventsOf<Event::evaluating>()) {
    EXPECT_NE(evaluating.evaluation.trigger, Trigger::focusedWindowChanged);
  }
  EXPECT_GT(eventCount(), published);
}

}  // namespace
}  // namespace wayfern::focus_connection_test
