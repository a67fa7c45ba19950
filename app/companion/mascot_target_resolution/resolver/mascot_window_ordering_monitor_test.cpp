#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor.hpp"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>

#include <functional>
#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_test_world.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using std::chrono_literals::operator""ms;
using Trigger = MascotTargetEvaluationTrigger;
using Event = MascotTargetResolutionEvent;
using platform::SimulatedDesktopOperation;
using testing::AppliedDecision;
using testing::kBrowser;
using testing::kEditor;
using testing::kEditorWindow;
using testing::kinds;
using testing::kTarget;
using testing::kTerminal;
using testing::ResolverWorld;

// A clock whose sleeps fail, as a broken timer would.
class BrokenClock final : public foundation::Clock {
 public:
  explicit BrokenClock(foundation::VirtualClock& time) : time_(time) {}
  TimePoint now() const override { return time_.now(); }
  foundation::ContinuousClock::time_point continuousNow() const override { return time_.continuousNow(); }
  boost::asio::awaitable<void> sleepUntil(TimePoint) override {
    throw boost::system::system_error(boost::asio::error::fault);
    co_return;
  }

 private:
  foundation::VirtualClock& time_;
};

class MascotWindowOrderingMonitorTest : public ::testing::Test, protected ResolverWorld {};

// A change of the situation, named for the trace.
using NamedChange = std::pair<std::string, std::function<void(ResolverWorld&)>>;

TEST_F(MascotWindowOrderingMonitorTest, TheFirstTickComesOneIntervalAfterStartAndEachNextOneAnIntervalAfterTheLastEnded) {
  host.decisionLatency = 20ms;
  ASSERT_TRUE(monitor.start());
  advance(49ms);
  EXPECT_EQ(source.calls(), 0);
  advance(1ms);
  EXPECT_EQ(source.calls(), 1);
  // The tick took 20 ms for its decision: the next one comes 50 ms after that, not at 100 ms.
  advance(69ms);
  EXPECT_EQ(source.calls(), 1);
  advance(1ms);
  EXPECT_EQ(source.calls(), 2);
}

TEST(MascotWindowOrderingMonitorCases, WithoutAFrontmostApplicationOrOutsideARunningResolverTicksReadNothing) {
  const std::vector<NamedChange> situations{
      {"no frontmost application", [](auto& test) { test.host.clearApplication(); }},
      {"resolver not running", [](auto& test) { test.host.setRunning(false); }},
  };
  for (const auto& [name, apply] : situations) {
    SCOPED_TRACE(name);
    ResolverWorld test;
    ASSERT_TRUE(test.monitor.start());
    apply(test);
    test.advance(500ms);
    EXPECT_EQ(test.source.calls(), 0);
    EXPECT_EQ(test.host.events.size(), 1u);  // the selection the fixture began
  }
}

TEST_F(MascotWindowOrderingMonitorTest, OnAStableDesktopATickIsOneReadingAndOneDecisionAndPublishesNothing) {
  startSettled();
  // The first tick found the selection's own target: one evaluation in the same selection, no second
  // reading, since the target does not change.
  ASSERT_EQ(host.applied.size(), 1u);
  EXPECT_EQ(kinds(host.events), (std::vector<std::string>{"evaluating frontmost-application-changed",
                                                           "evaluating window-ordering-changed"}));
  EXPECT_EQ(source.freshCalls(), 0);
  const auto decisionsBefore = host.decisions;

  advance(1000ms);
  EXPECT_TRUE(since().empty());
  EXPECT_TRUE(appliedSince().empty());
  EXPECT_EQ(host.decisions - decisionsBefore, 20);
  EXPECT_EQ(source.calls(), 21);
  EXPECT_EQ(source.freshCalls(), 0);
  EXPECT_LE(listReads(), 21u);
}

TEST_F(MascotWindowOrderingMonitorTest, AWindowDraggedInFrontPublishesNothingWhileTwoReadingsDifferThenOneEvaluation) {
  startSettled();
  // The browser's window is dragged in front of the editor; while the drag goes on the stacking under it
  // keeps changing, so the settled check's second reading never agrees with the tick's.
  bool dragging = true;
  bool browserOnTop = true;
  source.onRead = [&](bool fresh) {
    if (!dragging || !fresh) return;
    browserOnTop = !browserOnTop;
    desktop.raiseWindow(browserOnTop ? 2 : 3);
  };
  desktop.raiseWindow(2);
  advance(500ms);
  EXPECT_TRUE(since().empty());
  EXPECT_TRUE(appliedSince().empty());
  EXPECT_GE(source.freshCalls(), 5);

  dragging = false;
  advance(50ms);
  const auto applied = appliedSince();
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].way, AppliedDecision::Way::adopted);
  EXPECT_EQ(applied[0].request,
            MascotTargetEvaluationRequest(MascotTargetEvaluationRequest::trigger{Trigger::windowOrderingChanged}));
  const auto* confirmed = std::get_if<MascotWindowEligibilityDecisionSignature::confirmed>(&applied[0].signature.value);
  ASSERT_NE(confirmed, nullptr);
  EXPECT_EQ(confirmed->identity.processID, browserOnTop ? kBrowser : kTerminal);
  EXPECT_TRUE(applied[0].evidence.empty());

  // Settled on the new window: later ticks see the decision they recorded.
  mark();
  advance(500ms);
  EXPECT_TRUE(since().empty());
  EXPECT_TRUE(appliedSince().empty());
}

// What each tick's reading meets, in order.
enum class Reading { unavailable, duplicate, fine };

struct RepeatedFailureCase {
  std::string name;
  std::vector<Reading> readings;
  std::vector<std::string> published;
};

TEST(MascotWindowOrderingMonitorCases, AFailureThatRepeatsOnEveryTickIsPublishedOnceUntilSomethingElseIsSeen) {
  const std::vector<RepeatedFailureCase> cases{
      {"one failure on every tick", {Reading::unavailable, Reading::unavailable, Reading::unavailable},
       {"evaluating window-ordering-changed", "failed windowOrdering"}},
      {"another failure publishes again",
       {Reading::unavailable, Reading::unavailable, Reading::duplicate, Reading::duplicate},
       {"evaluating window-ordering-changed", "failed windowOrdering", "evaluating window-ordering-changed",
        "failed windowOrdering"}},
      {"the same failure after a decision publishes again",
       {Reading::unavailable, Reading::fine, Reading::unavailable},
       {"evaluating window-ordering-changed", "failed windowOrdering", "evaluating window-ordering-changed",
        "evaluating window-ordering-changed", "failed windowOrdering"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ResolverWorld test;
    const auto record = test.desktop.copyWindowRecords(kEditorWindow)->front();
    std::size_t tick = 0;
    test.source.onRead = [&](bool) {
      const auto reading = tick < testCase.readings.size() ? testCase.readings[tick] : Reading::fine;
      ++tick;
      if (reading == Reading::unavailable) test.desktop.failNextCalls(SimulatedDesktopOperation::copyOnScreenWindowList, 1);
      if (reading == Reading::duplicate) test.desktop.replaceNextWindowList(platform::WindowRecordList{record, record});
    };
    test.mark();
    ASSERT_TRUE(test.monitor.start());
    test.advance(50ms * testCase.readings.size());
    EXPECT_EQ(kinds(test.since()), testCase.published);
    const auto events = test.since();
    for (const auto& event : events) {
      if (const auto* failed = std::get_if<Event::evaluationFailed>(&event.value)) {
        EXPECT_EQ(failed->disposition, MascotTargetEvaluationFailureDisposition::recoverable);
      }
    }
    EXPECT_TRUE(test.host.isRunning());
  }
}

TEST_F(MascotWindowOrderingMonitorTest, ARepeatedPolicyFailureIsPublishedOnce) {
  const MascotWindowEligibilityPolicyFailure failure =
      MascotWindowEligibilityPolicyFailure::pointerOutsideDisplays{AppKitGlobalPoint{{-5, -5}}};
  host.decisionFailures = {failure, failure, failure};
  mark();
  ASSERT_TRUE(monitor.start());
  advance(150ms);
  const auto events = since();
  ASSERT_EQ(kinds(events), (std::vector<std::string>{"evaluating window-ordering-changed", "failed other"}));
  EXPECT_EQ(std::get<Event::evaluationFailed>(events[1].value).failure,
            MascotTargetResolutionFailure(MascotTargetResolutionFailure::eligibilityPolicy{failure}));
  EXPECT_EQ(queries.monitorState(), MascotOrderingMonitorState(MascotOrderingMonitorState::policyFailed{failure}));
}

struct OvertakenReadingCase {
  std::string name;
  // Done while the tick's reading is on its way.
  std::function<void(ResolverWorld&)> meanwhile;
  // The reason its answer is discarded with; none when the tick goes on.
  std::function<std::optional<MascotWindowOrderingQueryDiscardReason>(ResolverWorld&,
                                                                      const MascotWindowOrderingQueryContext&)>
      expected;
};

TEST(MascotWindowOrderingMonitorCases, AReadingOvertakenByAnotherSituationIsDiscardedWithItsReason) {
  using Reason = MascotWindowOrderingQueryDiscardReason;
  const std::vector<OvertakenReadingCase> cases{
      {"another application became frontmost", [](auto& test) { test.host.activate(kTerminal); },
       [](auto&, const auto&) { return Reason(Reason::frontmostApplicationChanged{kEditor, kTerminal}); }},
      {"no application is frontmost any more", [](auto& test) { test.host.clearApplication(); },
       [](auto&, const auto&) { return Reason(Reason::frontmostApplicationChanged{kEditor, std::nullopt}); }},
      {"a new selection began",
       [](auto& test) { test.host.beginSelection(Trigger::frontmostApplicationReaffirmed, kEditor, kTarget); },
       [](auto& test, const auto& query) {
         return Reason(Reason::selectionChanged{query.evaluation.selectionID, test.host.currentSelection()->id});
       }},
      {"a newer reading was asked for",
       [](auto& test) {
         ASSERT_TRUE(test.queries.makeOrderingQuery(kEditor, MascotWindowOrderingQueryValidationScope::selection{}));
       },
       [](auto& test, const auto& query) { return Reason(Reason::superseded{query.id, test.queries.latestQueryID()}); }},
      {"a new evaluation of the same selection", [](auto& test) { test.host.beginEvaluation(Trigger::focusedWindowChanged); },
       [](auto&, const auto&) { return std::optional<Reason>(); }},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ResolverWorld test;
    // The browser is raised, so a tick that goes on applies a new decision.
    test.desktop.raiseWindow(2);
    test.source.setNextLatencies({30ms});
    ASSERT_TRUE(test.monitor.start());
    test.advance(60ms);
    ASSERT_EQ(test.source.calls(), 1);
    const MascotWindowOrderingQueryContext query{*test.queries.latestQueryID(), kEditor,
                                                 test.host.currentSelection()->evaluation,
                                                 MascotWindowOrderingQueryValidationScope::selection{}};
    testCase.meanwhile(test);
    test.mark();
    const auto expected = testCase.expected(test, query);
    test.advance(20ms);
    if (expected) {
      const auto events = test.since();
      ASSERT_EQ(events.size(), 1u);
      const auto* discarded = std::get_if<Event::windowOrderingQueryDiscarded>(&events[0].value);
      ASSERT_NE(discarded, nullptr);
      EXPECT_EQ(discarded->incident.queryID, query.id);
      EXPECT_EQ(discarded->incident.processID, kEditor);
      EXPECT_EQ(discarded->incident.evaluation, query.evaluation);
      EXPECT_EQ(discarded->incident.reason, *expected);
      EXPECT_TRUE(test.appliedSince().empty());
      EXPECT_EQ(test.queries.monitorState(), MascotOrderingMonitorState(MascotOrderingMonitorState::awaitingCandidate{}));
    } else {
      EXPECT_EQ(test.appliedSince().size(), 1u);
    }
  }
}

TEST(MascotWindowOrderingMonitorCases, AReplyArrivingAfterTheMonitorStoppedOrTheResolverEndedChangesNothing) {
  const std::vector<NamedChange> endings{
      {"monitor stopped", [](auto& test) { test.monitor.stop(); }},
      {"resolver ended", [](auto& test) { test.host.setRunning(false); }},
  };
  for (const auto& [name, end] : endings) {
    SCOPED_TRACE(name);
    ResolverWorld test;
    test.desktop.raiseWindow(2);
    test.source.setNextLatencies({30ms});
    ASSERT_TRUE(test.monitor.start());
    test.advance(60ms);
    ASSERT_EQ(test.source.calls(), 1);
    end(test);
    test.mark();
    test.advance(500ms);
    EXPECT_TRUE(test.since().empty());
    EXPECT_TRUE(test.appliedSince().empty());
    EXPECT_EQ(test.queries.monitorState(), MascotOrderingMonitorState(MascotOrderingMonitorState::awaitingCandidate{}));
    EXPECT_EQ(test.source.calls(), 1);
  }
}

TEST_F(MascotWindowOrderingMonitorTest, TicksAreSkippedWhileAnActiveSpaceEvaluationRuns) {
  source.setNextLatencies({300ms});
  auto evaluated = foundation::testing::futureOfAwaitable(
      io.get_executor(), evaluation.evaluateActiveSpace(*host.currentApplication(),
                                                        MascotTargetEvaluationRequest::trigger{Trigger::activeSpaceChanged},
                                                        testing::RecordingResolverHost::evidence(WindowEvidenceSource::workspace)));
  ASSERT_TRUE(monitor.start());
  advance(250ms);
  EXPECT_EQ(source.calls(), 1);  // the evaluation's own
  advance(50ms);
  ASSERT_TRUE(foundation::test_support::isReady(evaluated));
  EXPECT_FALSE(evaluation.activeSpaceEvaluationInFlight());
  advance(50ms);
  EXPECT_EQ(source.calls(), 2);
}

TEST_F(MascotWindowOrderingMonitorTest, TicksAreSkippedWhileAnEventDrivenReadingIsTheNewestOne) {
  source.setNextLatencies({300ms});
  auto evaluated = foundation::testing::futureOfAwaitable(
      io.get_executor(),
      evaluation.evaluateEventDriven(*host.currentApplication(),
                                     MascotTargetEvaluationRequest::trigger{Trigger::focusedWindowChanged}, {}));
  ASSERT_TRUE(monitor.start());
  advance(200ms);
  EXPECT_EQ(source.calls(), 1);
  // A newer reading (from anywhere) lets the ticks go on.
  ASSERT_TRUE(queries.makeOrderingQuery(kEditor, MascotWindowOrderingQueryValidationScope::selection{}));
  advance(50ms);
  EXPECT_EQ(source.calls(), 2);
}

TEST_F(MascotWindowOrderingMonitorTest, AClockThatCannotSleepEndsTheResolver) {
  BrokenClock broken(clock);
  MascotWindowOrderingMonitor brokenMonitor(io.get_executor(), broken, host, queries, evaluation, source);
  host.onFinish = [&] { brokenMonitor.stop(); };
  ASSERT_TRUE(brokenMonitor.start());
  io.poll();
  ASSERT_TRUE(host.terminalFailure);
  EXPECT_EQ(*host.terminalFailure,
            MascotTargetResolutionFailure(MascotTargetResolutionFailure::orderingMonitorClockFailure{}));
  EXPECT_EQ(source.calls(), 0);
}

TEST_F(MascotWindowOrderingMonitorTest, StartingOutsideARunningResolverOrTwiceFails) {
  ASSERT_TRUE(monitor.start());
  EXPECT_EQ(monitor.start().error(),
            MascotTargetResolutionFailure(MascotTargetResolutionFailure::orderingMonitorAlreadyConnected{}));
  monitor.stop();
  host.setRunning(false);
  EXPECT_EQ(monitor.start().error(),
            MascotTargetResolutionFailure(MascotTargetResolutionFailure::orderingMonitorStartedOutsideRunningState{}));
}

}  // namespace
}  // namespace wayfern
