#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_test_world.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using std::chrono_literals::operator""ms;
using Request = MascotTargetEvaluationRequest;
using testing::AppliedDecision;
using testing::Event;
using testing::kBrowser;
using testing::kEditor;
using testing::kinds;
using testing::kTarget;
using testing::kTerminal;
using testing::ResolverWorld;
using testing::Trigger;

WindowEvidence spaceEvidence() { return testing::RecordingResolverHost::evidence(WindowEvidenceSource::workspace); }

// The editor's window is frontmost unless a case raises another.
struct EvaluationWorld : ResolverWorld {
  std::future<void> eventDriven(Request request, boost::asio::cancellation_slot cancellation = {}) {
    return foundation::testing::futureOfAwaitable(
        io.get_executor(), evaluation.evaluateEventDriven(*host.currentApplication(), std::move(request), {}),
        cancellation);
  }
  std::future<void> activeSpace(Request request) {
    return foundation::testing::futureOfAwaitable(
        io.get_executor(), evaluation.evaluateActiveSpace(*host.currentApplication(), std::move(request), spaceEvidence()));
  }
  std::expected<bool, OnScreenWindowOrderingFailure> settled(MascotWindowEligibilityDecision decision) {
    auto snapshot = std::move(*orderNow());
    auto answer = foundation::testing::futureOfAwaitable(io.get_executor(),
                                                         evaluation.isWindowOrderSettled(std::move(decision), snapshot));
    advance(100ms);
    return answer.get();
  }
  std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure> orderNow() {
    auto reading = foundation::testing::futureOfAwaitable(io.get_executor(),
                                                          orderQuery.queryOnScreenOrder(std::chrono::nanoseconds(0), true));
    io.poll();
    return reading.get();
  }
  MascotWindowEligibilityDecision confirmedFrontmost() {
    auto snapshot = *orderNow();
    return MascotWindowEligibilityDecision::confirmed{MascotEligibleWindowCandidate{
        snapshot.candidates.front(), spaceEvidence(),
        MascotFullscreenWindowFrameResolution::unavailable{
            MascotFullscreenWindowFrameFailure::seedMissing{snapshot.candidates.front().identity}},
        std::nullopt}};
  }
};

class MascotTargetEvaluationTest : public ::testing::Test, protected EvaluationWorld {};

struct SettledCase {
  std::string name;
  bool raiseBrowser = false;  // the confirmed window is then not the target
  bool notConfirmed = false;
  std::function<void(platform::SimulatedDesktop&)> duringSecondReading;
  std::expected<bool, OnScreenWindowOrderingFailure> expected;
  int secondReadings = 0;
};

TEST(MascotTargetEvaluationSettledCases, ANewTargetIsAdoptedOnlyWhenASecondReadingAgrees) {
  const std::vector<SettledCase> cases{
      {"a decision that confirms nothing", false, true, {}, true, 0},
      {"the selection's own target", false, false, {}, true, 0},
      {"a new target in an unchanged order", true, false, {}, true, 1},
      {"a new target while the order changes", true, false, [](auto& desktop) { desktop.raiseWindow(3); }, false, 1},
      {"a new target in an order that merely moved", true, false,
       [](auto& desktop) { desktop.moveWindow(2, {40, 40}); }, true, 1},
      {"a second reading that fails", true, false,
       [](auto& desktop) { desktop.failNextCalls(platform::SimulatedDesktopOperation::copyOnScreenWindowList, 1); },
       std::unexpected(OnScreenWindowOrderingFailure(OnScreenWindowOrderingFailure::queryUnavailable{})), 1},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EvaluationWorld world;
    if (testCase.raiseBrowser) world.desktop.raiseWindow(2);
    const auto decision = testCase.notConfirmed
                              ? MascotWindowEligibilityDecision(
                                    MascotWindowEligibilityDecision::visualFrontmostHasNoEligibleWindow{})
                              : world.confirmedFrontmost();
    world.source.onRead = [&](bool) {
      if (testCase.duringSecondReading) testCase.duringSecondReading(world.desktop);
    };
    EXPECT_EQ(world.settled(decision), testCase.expected);
    EXPECT_EQ(world.source.freshCalls(), testCase.secondReadings);
  }
}

TEST_F(MascotTargetEvaluationTest, TheFirstEvaluationOfASelectionFindsItsTargetWithoutAnotherEvaluating) {
  const auto context = host.beginSelection(Trigger::frontmostApplicationChanged, kEditor, std::nullopt);
  mark();
  auto done = eventDriven(Request::existing{context});
  advance(10ms);
  ASSERT_TRUE(foundation::test_support::isReady(done));
  EXPECT_TRUE(since().empty());
  ASSERT_EQ(host.applied.size(), 1u);
  EXPECT_EQ(host.applied[0].context, context);
  EXPECT_EQ(host.currentSelection()->targetIdentity, kTarget);
  const auto* seen = std::get_if<MascotOrderingMonitorState::decision>(&queries.monitorState().value);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(std::get<MascotWindowEligibilityDecisionSignature::confirmed>(seen->signature.value).identity, kTarget);
  EXPECT_FALSE(evaluation.eventDrivenOrderingQueryID());
}

struct InterruptedCase {
  std::string name;
  // Done while the evaluation's reading is on its way.
  std::function<void(EvaluationWorld&, boost::asio::cancellation_signal&)> meanwhile;
  std::vector<std::string> published;
};

TEST(MascotTargetEvaluationInterruptedCases, AnEventDrivenEvaluationOvertakenWhileItReadsPublishesOnlyTheDiscard) {
  const std::vector<InterruptedCase> cases{
      {"another application became frontmost", [](auto& test, auto&) { test.host.activate(kTerminal); },
       {"discarded"}},
      {"a newer reading was asked for",
       [](auto& test, auto&) {
         test.queries.makeOrderingQuery(kEditor, MascotWindowOrderingQueryValidationScope::selection{});
       },
       {"discarded"}},
      {"its task was cancelled",
       [](auto&, auto& signal) { signal.emit(boost::asio::cancellation_type::terminal); }, {}},
      {"the resolver ended", [](auto& test, auto&) { test.host.setRunning(false); }, {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EvaluationWorld world;
    world.desktop.raiseWindow(2);
    world.source.setNextLatencies({30ms});
    boost::asio::cancellation_signal signal;
    world.mark();
    auto done = world.eventDriven(Request::trigger{Trigger::focusedWindowChanged}, signal.slot());
    world.advance(10ms);
    testCase.meanwhile(world, signal);
    world.advance(100ms);
    EXPECT_TRUE(foundation::test_support::isReady(done));
    EXPECT_EQ(kinds(world.since()), testCase.published);
    EXPECT_TRUE(world.appliedSince().empty());
    EXPECT_EQ(world.queries.monitorState(), MascotOrderingMonitorState(MascotOrderingMonitorState::awaitingCandidate{}));
    EXPECT_FALSE(world.evaluation.eventDrivenOrderingQueryID());
  }
}

TEST_F(MascotTargetEvaluationTest, AnUnsettledOrderPublishesNothingAndLeavesTheMonitorStateForTheNextTick) {
  desktop.raiseWindow(2);
  source.onRead = [&](bool) {
    if (source.calls() == 2) desktop.raiseWindow(3);
  };
  mark();
  auto done = eventDriven(Request::trigger{Trigger::focusedWindowChanged});
  advance(10ms);
  ASSERT_TRUE(foundation::test_support::isReady(done));
  EXPECT_EQ(source.freshCalls(), 2);
  EXPECT_TRUE(since().empty());
  EXPECT_TRUE(appliedSince().empty());
  EXPECT_EQ(queries.monitorState(), MascotOrderingMonitorState(MascotOrderingMonitorState::awaitingCandidate{}));
}

TEST_F(MascotTargetEvaluationTest, APolicyFailureIsPublishedEvenForAStaleQuery) {
  // The activation's evaluation was replaced by a newer one while the policy decided: publishing the
  // failure for it ends the resolver, as the bookkeeping refuses an outcome for a replaced evaluation.
  const auto context = host.beginSelection(Trigger::frontmostApplicationChanged, kEditor, std::nullopt);
  host.decisionLatency = 20ms;
  host.decisionFailures = {MascotWindowEligibilityPolicyFailure::pointerOutsideDisplays{AppKitGlobalPoint{{-1, -1}}}};
  auto done = eventDriven(Request::existing{context});
  advance(10ms);
  const auto newer = host.beginEvaluation(Trigger::focusedWindowChanged);
  advance(20ms);
  ASSERT_TRUE(foundation::test_support::isReady(done));
  ASSERT_TRUE(host.terminalFailure);
  EXPECT_EQ(*host.terminalFailure, MascotTargetResolutionFailure(MascotTargetResolutionFailure::evaluationStateMismatch{
                                       newer->id, context.id}));
  EXPECT_TRUE(std::holds_alternative<MascotOrderingMonitorState::policyFailed>(queries.monitorState().value));
}

TEST_F(MascotTargetEvaluationTest, AnEvaluationWhoseOwnerWentWhileItWaitedTouchesNothing) {
  auto owned = std::make_unique<MascotTargetEvaluation>(host, queries, source);
  source.setNextLatencies({30ms});
  mark();
  auto done = foundation::testing::futureOfAwaitable(
      io.get_executor(),
      owned->evaluateEventDriven(*host.currentApplication(), Request::trigger{Trigger::focusedWindowChanged}, {}));
  advance(10ms);
  owned.reset();
  desktop.raiseWindow(2);
  advance(100ms);
  EXPECT_TRUE(foundation::test_support::isReady(done));
  EXPECT_TRUE(since().empty());
  EXPECT_TRUE(appliedSince().empty());
}

TEST_F(MascotTargetEvaluationTest, WhileAnActiveSpaceEvaluationRunsItIsInFlightAndAWorkspaceDecisionConnectsTheFocus) {
  source.setNextLatencies({30ms});
  mark();
  auto done = activeSpace(Request::trigger{Trigger::activeSpaceChanged});
  advance(10ms);
  EXPECT_TRUE(evaluation.activeSpaceEvaluationInFlight());
  advance(30ms);
  ASSERT_TRUE(foundation::test_support::isReady(done));
  EXPECT_FALSE(evaluation.activeSpaceEvaluationInFlight());
  const auto applied = appliedSince();
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].way, AppliedDecision::Way::workspace);
  ASSERT_EQ(applied[0].evidence.size(), 1u);
  EXPECT_EQ(applied[0].evidence[0].source, WindowEvidenceSource::workspace);
  EXPECT_EQ(host.focusConnections, (std::vector<std::int32_t>{kEditor}));
  // A fresh reading, never a reused one.
  EXPECT_EQ(source.freshCalls(), source.calls());
}

TEST_F(MascotTargetEvaluationTest, AnActiveSpaceWhoseFrontmostWindowBelongsToAnotherApplicationAdoptsIt) {
  desktop.raiseWindow(2);
  auto done = activeSpace(Request::trigger{Trigger::activeSpaceChanged});
  advance(10ms);
  ASSERT_TRUE(foundation::test_support::isReady(done));
  ASSERT_EQ(host.applied.size(), 1u);
  EXPECT_EQ(host.applied[0].way, AppliedDecision::Way::adopted);
  EXPECT_EQ(host.currentApplication()->processID, kBrowser);
  EXPECT_TRUE(host.focusConnections.empty());
}

TEST_F(MascotTargetEvaluationTest, AnActiveSpaceWithoutEligibleWindowIsUnavailableWithThreeEvidenceItems) {
  for (std::uint32_t window : {1u, 2u, 3u}) desktop.resizeWindow(window, 200, 600);
  const MascotOrderingMonitorState before = MascotOrderingMonitorState::orderingFailed{
      OnScreenWindowOrderingFailure::queryUnavailable{}};
  queries.setMonitorState(before);
  mark();
  auto done = activeSpace(Request::trigger{Trigger::activeSpaceChanged});
  advance(10ms);
  ASSERT_TRUE(foundation::test_support::isReady(done));
  const auto events = since();
  ASSERT_EQ(kinds(events), (std::vector<std::string>{"evaluating active-space-changed", "unavailable"}));
  const auto& unavailable = std::get<Event::unavailable>(events[1].value);
  const auto* reason = std::get_if<MascotTargetUnavailableReason::activeSpaceHasNoEligibleWindow>(&unavailable.reason.value);
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->workspaceProcessID, kEditor);
  std::vector<WindowEvidenceSource> sources;
  for (const auto& item : unavailable.evidence) sources.push_back(item.source);
  EXPECT_EQ(sources, (std::vector<WindowEvidenceSource>{WindowEvidenceSource::workspace, WindowEvidenceSource::windowServer,
                                                        WindowEvidenceSource::workspace}));
  EXPECT_EQ(unavailable.evidence[0], host.currentApplication()->evidence);
  EXPECT_EQ(queries.monitorState(), before);
  EXPECT_TRUE(host.focusConnections.empty());
}

TEST_F(MascotTargetEvaluationTest, AnActiveSpaceEvaluationOvertakenByAnActivationReportsItsDiscardOnly) {
  source.setNextLatencies({30ms});
  mark();
  auto done = activeSpace(Request::trigger{Trigger::activeSpaceChanged});
  advance(10ms);
  host.activate(kTerminal);
  advance(30ms);
  ASSERT_TRUE(foundation::test_support::isReady(done));
  const auto events = since();
  ASSERT_EQ(kinds(events), (std::vector<std::string>{"discarded"}));
  EXPECT_EQ(std::get<Event::windowOrderingQueryDiscarded>(events[0].value).incident.reason,
            MascotWindowOrderingQueryDiscardReason(
                MascotWindowOrderingQueryDiscardReason::frontmostApplicationChanged{kEditor, kTerminal}));
  EXPECT_FALSE(evaluation.activeSpaceEvaluationInFlight());
}

TEST_F(MascotTargetEvaluationTest, AFailedReadingIsPublishedRecoverableForTheRequestsEvaluation) {
  desktop.failNextCalls(platform::SimulatedDesktopOperation::copyOnScreenWindowList, 1);
  const auto context = host.beginSelection(Trigger::activeSpaceChanged, kEditor, std::nullopt);
  mark();
  auto done = activeSpace(Request::existing{context});
  advance(10ms);
  ASSERT_TRUE(foundation::test_support::isReady(done));
  const auto events = since();
  ASSERT_EQ(events.size(), 1u);
  const auto& failed = std::get<Event::evaluationFailed>(events[0].value);
  EXPECT_EQ(failed.evaluation, context);
  EXPECT_EQ(failed.disposition, MascotTargetEvaluationFailureDisposition::recoverable);
  const OnScreenWindowOrderingFailure unavailable = OnScreenWindowOrderingFailure::queryUnavailable{};
  EXPECT_EQ(failed.failure, MascotTargetResolutionFailure(MascotTargetResolutionFailure::windowOrdering{unavailable}));
  EXPECT_EQ(queries.monitorState(), MascotOrderingMonitorState(MascotOrderingMonitorState::orderingFailed{unavailable}));
  EXPECT_TRUE(host.isRunning());
}

TEST_F(MascotTargetEvaluationTest, AnEvaluationEndingAfterALaterOneBeganLeavesTheLaterOnesMarkInPlace) {
  // Two readings overlap: the first ends first and must not clear what the second set.
  source.setNextLatencies({30ms, 60ms, 30ms, 60ms});
  auto firstSpace = activeSpace(Request::trigger{Trigger::activeSpaceChanged});
  auto secondSpace = activeSpace(Request::trigger{Trigger::activeSpaceChanged});
  advance(40ms);
  ASSERT_TRUE(foundation::test_support::isReady(firstSpace));
  EXPECT_TRUE(evaluation.activeSpaceEvaluationInFlight());
  advance(30ms);
  ASSERT_TRUE(foundation::test_support::isReady(secondSpace));
  EXPECT_FALSE(evaluation.activeSpaceEvaluationInFlight());

  auto firstFocus = eventDriven(Request::trigger{Trigger::focusedWindowChanged});
  auto secondFocus = eventDriven(Request::trigger{Trigger::focusedWindowChanged});
  io.poll();
  const auto secondQuery = queries.latestQueryID();
  advance(40ms);
  ASSERT_TRUE(foundation::test_support::isReady(firstFocus));
  EXPECT_EQ(evaluation.eventDrivenOrderingQueryID(), secondQuery);
  advance(30ms);
  ASSERT_TRUE(foundation::test_support::isReady(secondFocus));
  EXPECT_FALSE(evaluation.eventDrivenOrderingQueryID());
}

}  // namespace
}  // namespace wayfern
