#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolution_controller.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/testing/mascot_resolution_state_reader.hpp"
#include "app/companion/mascot_target_resolution/resolver/testing/mascot_resolution_test_values.hpp"
#include "app/companion/mascot_target_resolution/resolver/testing/scripted_mascot_target_resolver.hpp"

namespace wayfern::resolution_controller_test {
namespace {

using namespace testing;
using State = MascotTargetResolutionState;
using Issue = MascotTargetResolutionControllerIssue;
using Lifecycle = MascotTargetResolutionControllerLifecycle;
using StreamLifecycle = MascotTargetResolutionStateStreamLifecycle;
using Field = MascotTargetResolutionControllerField;
using Termination = MascotTargetResolutionStateStreamTermination;
using Disposition = MascotTargetEvaluationFailureDisposition;
using TransitionFailure = MascotTargetResolutionTransitionFailure;
using Kind = MascotTargetResolutionTransitionEvent;
using Phase = MascotTargetResolutionPhase;

const MascotStampScopes kScopes;
const auto kActivationFailure = MascotTargetResolutionFailure::applicationActivation{
    ApplicationActivationFailure::frontmostApplicationUnavailable{}};
const auto kClockFailure = MascotTargetResolutionFailure::orderingMonitorClockFailure{};

auto context(std::uint64_t selection, std::uint64_t evaluation) { return kScopes.context(selection, evaluation); }

class MascotTargetResolutionControllerFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    reader.reset();
    if (controller) controller->stop();
    controller.reset();
    settle();
  }

  void settle() {
    io.restart();
    io.poll();
  }

  void startReading() {
    auto stream = controller->start();
    ASSERT_TRUE(stream) << "start refused";
    reader.emplace(io.get_executor(), std::move(*stream));
    settle();
  }

  void send(std::vector<MascotTargetResolutionEvent> events) {
    for (auto& event : events) resolver->send(std::move(event));
    settle();
  }

  void expectFinishedWith(const State& last) {
    EXPECT_TRUE(reader->ended()) << "the state stream did not end";
    ASSERT_FALSE(reader->states().empty());
    EXPECT_TRUE(sameState(reader->states().back(), last)) << "last published: " << reader->phases().back();
    EXPECT_TRUE(sameState(controller->state(), last));
    EXPECT_EQ(controller->lifecycle(), Lifecycle::finished);
    EXPECT_EQ(controller->stateStreamLifecycle(), StreamLifecycle::finished);
    // Ending the controller lets the resolver's stream go, which stops a real resolver.
    if (resolver->streamHandedOut()) {
      EXPECT_TRUE(resolver->streamReleased()) << "the resolver was left running";
    }
  }

  boost::asio::io_context io;
  std::shared_ptr<ScriptedMascotTargetResolver> resolver = std::make_shared<ScriptedMascotTargetResolver>();
  std::shared_ptr<MascotTargetResolutionController> controller =
      MascotTargetResolutionController::make(io.get_executor(), resolver);
  std::optional<MascotResolutionStateReader> reader;
  std::vector<Field> told;  // what observers were told, in order
};

// Each way the controller ends by itself: the states it published, the last one final.
struct EndingCase {
  std::string name;
  std::function<void(ScriptedMascotTargetResolver&)> script;  // before start
  std::vector<MascotTargetResolutionEvent> events;
  bool endsStream = false;
  std::vector<std::string> phases;
  State last;
};

class MascotTargetResolutionControllerEndingTest : public MascotTargetResolutionControllerFixture,
                                                   public ::testing::WithParamInterface<EndingCase> {};

TEST_P(MascotTargetResolutionControllerEndingTest, PublishesAFinalStateAndEndsTheStream) {
  const auto& given = GetParam();
  if (given.script) given.script(*resolver);
  startReading();
  send(given.events);
  if (given.endsStream) resolver->endStream();
  settle();
  EXPECT_EQ(reader->phases(), given.phases);
  expectFinishedWith(given.last);
  // Nothing the resolver says later reaches the stream.
  const auto published = reader->states().size();
  send({evaluatingEvent(context(9, 9))});
  EXPECT_EQ(reader->states().size(), published);
}

const auto kNoScript = std::function<void(ScriptedMascotTargetResolver&)>();

INSTANTIATE_TEST_SUITE_P(
    Paths, MascotTargetResolutionControllerEndingTest,
    ::testing::Values(
        EndingCase{"ResolverCannotStart",
                   [](auto& resolver) { resolver.failStart(kActivationFailure); },
                   {},
                   false,
                   {"failedBeforeSelection"},
                   State::failedBeforeSelection{Issue::resolver{kActivationFailure}}},
        EndingCase{"ResolverBreaksItsStartContract",
                   [](auto& resolver) { resolver.breakStartContract(); },
                   {},
                   false,
                   {"failedBeforeSelection"},
                   State::failedBeforeSelection{Issue::resolverContractViolation{}}},
        EndingCase{"ResolverFailsBeforeAnySelection", kNoScript, {failedBeforeSelectionEvent()}, false,
                   {"failedBeforeSelection"}, State::failedBeforeSelection{Issue::resolver{kClockFailure}}},
        EndingCase{"TerminalEvaluationFailure",
                   kNoScript,
                   {evaluatingEvent(context(1, 1)), failedEvent(context(1, 1), Disposition::terminal)},
                   false,
                   {"evaluating", "evaluationFailed"},
                   State::evaluationFailed{context(1, 1), Issue::resolver{kClockFailure}, Disposition::terminal}},
        EndingCase{"TerminalAfterRecoverableFailure",
                   kNoScript,
                   {evaluatingEvent(context(1, 1)), failedEvent(context(1, 1), Disposition::recoverable),
                    failedEvent(context(1, 1), Disposition::terminal)},
                   false,
                   {"evaluating", "evaluationFailed", "evaluationFailed"},
                   State::evaluationFailed{context(1, 1), Issue::resolver{kClockFailure}, Disposition::terminal}},
        EndingCase{"OutcomeOfAnotherEvaluation",
                   kNoScript,
                   {evaluatingEvent(context(1, 2)), resolvedEvent(context(1, 1))},
                   false,
                   {"evaluating", "evaluationFailed"},
                   State::evaluationFailed{context(1, 2),
                                           Issue::transition{TransitionFailure::evaluationMismatch{
                                               Kind::resolved, kScopes.evaluation(2), kScopes.evaluation(1)}},
                                           Disposition::terminal}},
        EndingCase{"EvaluationNotAfterTheHighest",
                   kNoScript,
                   {evaluatingEvent(context(1, 2)), resolvedEvent(context(1, 2)), evaluatingEvent(context(1, 2))},
                   false,
                   {"evaluating", "resolved", "evaluationFailed"},
                   State::evaluationFailed{
                       context(1, 2),
                       Issue::transition{TransitionFailure::evaluationOrder{
                           MascotTargetEvaluationOrderViolation::sequenceNotIncreasing{kScopes.evaluationScope, 2, 2}}},
                       Disposition::terminal}},
        EndingCase{"OutcomeBeforeAnyEvaluation",
                   kNoScript,
                   {unavailableEvent(context(1, 1))},
                   false,
                   {"failedBeforeSelection"},
                   State::failedBeforeSelection{Issue::transition{TransitionFailure::eventNotExpected{
                       Kind::unavailable, kScopes.selection(1), kScopes.evaluation(1), Phase::idle}}}},
        EndingCase{"FailureBeforeSelectionAfterAnEvaluation",
                   kNoScript,
                   {evaluatingEvent(context(1, 1)), failedBeforeSelectionEvent()},
                   false,
                   {"evaluating", "evaluationFailed"},
                   State::evaluationFailed{context(1, 1),
                                           Issue::transition{TransitionFailure::eventNotExpected{
                                               Kind::failedBeforeSelection, kScopes.selection(1),
                                               kScopes.evaluation(1), Phase::evaluating}},
                                           Disposition::terminal}},
        EndingCase{"StreamEndsWhileResolved",
                   kNoScript,
                   {evaluatingEvent(context(1, 1)), resolvedEvent(context(1, 1))},
                   true,
                   {"evaluating", "resolved", "evaluationFailed"},
                   State::evaluationFailed{context(1, 1), Issue::streamEndedUnexpectedly{}, Disposition::terminal}},
        EndingCase{"StreamEndsBeforeAnySelection", kNoScript, {}, true, {"failedBeforeSelection"},
                   State::failedBeforeSelection{Issue::streamEndedUnexpectedly{}}},
        EndingCase{"StreamEndsAfterRecoverableFailure",
                   kNoScript,
                   {evaluatingEvent(context(1, 1)), failedEvent(context(1, 1), Disposition::recoverable)},
                   true,
                   {"evaluating", "evaluationFailed", "evaluationFailed"},
                   State::evaluationFailed{context(1, 1), Issue::streamEndedUnexpectedly{}, Disposition::terminal}}),
    [](const auto& testInfo) { return testInfo.param.name; });

using MascotTargetResolutionControllerTest = MascotTargetResolutionControllerFixture;

TEST_F(MascotTargetResolutionControllerTest, ARecoverableFailureIsFollowedByANewEvaluation) {
  startReading();
  send({evaluatingEvent(context(1, 1)), failedEvent(context(1, 1), Disposition::recoverable),
        evaluatingEvent(context(1, 2)), resolvedEvent(context(1, 2))});
  EXPECT_EQ(reader->phases(), (std::vector<std::string>{"evaluating", "evaluationFailed", "evaluating", "resolved"}));
  EXPECT_FALSE(reader->ended());
  EXPECT_EQ(controller->lifecycle(), Lifecycle::running);
}

TEST_F(MascotTargetResolutionControllerTest, TheStreamIsObtainedOnce) {
  startReading();
  const auto again = controller->start();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), (MascotTargetResolutionControllerStartFailure::alreadyStarted{Lifecycle::running,
                                                                                          StreamLifecycle::streaming}));
  settle();
  EXPECT_EQ(resolver->startCalls(), 1);
  send({evaluatingEvent(context(1, 1))});
  EXPECT_EQ(reader->phases(), std::vector<std::string>{"evaluating"}) << "the second start disturbed the first";
}

TEST_F(MascotTargetResolutionControllerTest, AFinishedControllerIsNeverRestarted) {
  startReading();
  controller->stop();
  const auto again = controller->start();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), (MascotTargetResolutionControllerStartFailure::alreadyStarted{Lifecycle::finished,
                                                                                          StreamLifecycle::finished}));
}

TEST_F(MascotTargetResolutionControllerTest, StopBeforeStartChangesNothing) {
  controller->stop();
  EXPECT_EQ(controller->state().phase(), Phase::idle);
  EXPECT_EQ(controller->lifecycle(), Lifecycle::idle);
  EXPECT_EQ(controller->stateStreamLifecycle(), StreamLifecycle::available);
  startReading();
  EXPECT_EQ(resolver->startCalls(), 1);
}

TEST_F(MascotTargetResolutionControllerTest, StopPublishesFinishedLastAndLetsTheResolverGo) {
  startReading();
  send({evaluatingEvent(context(1, 1))});
  controller->stop();
  settle();
  EXPECT_EQ(reader->phases(), (std::vector<std::string>{"evaluating", "finished"}));
  expectFinishedWith(State::finished{});
  EXPECT_EQ(reader->stream().termination(), Termination::finished);
}

TEST_F(MascotTargetResolutionControllerTest, StopDuringTheResolversStartDropsItsStreamUnread) {
  resolver->holdStart();
  startReading();
  controller->stop();
  resolver->releaseStart();
  settle();
  EXPECT_EQ(reader->phases(), std::vector<std::string>{"finished"});
  expectFinishedWith(State::finished{});
}

// The consumer going away stops the controller, however it goes.
struct ConsumerCase {
  std::string name;
  std::function<void(std::optional<MascotResolutionStateReader>&)> leave;
};

class MascotTargetResolutionControllerConsumerTest : public MascotTargetResolutionControllerFixture,
                                                     public ::testing::WithParamInterface<ConsumerCase> {};

TEST_P(MascotTargetResolutionControllerConsumerTest, LeavingTheStreamStopsTheController) {
  startReading();
  send({evaluatingEvent(context(1, 1)), resolvedEvent(context(1, 1))});
  GetParam().leave(reader);
  settle();
  EXPECT_EQ(controller->state().phase(), Phase::finished);
  EXPECT_EQ(controller->lifecycle(), Lifecycle::finished);
  EXPECT_EQ(controller->stateStreamLifecycle(), StreamLifecycle::finished);
  EXPECT_TRUE(resolver->streamReleased()) << "the resolver was left running";
}

INSTANTIATE_TEST_SUITE_P(Ways, MascotTargetResolutionControllerConsumerTest,
                         ::testing::Values(ConsumerCase{"CancelsItsReading", [](auto& reader) { reader->cancel(); }},
                                           ConsumerCase{"DropsTheStream", [](auto& reader) { reader.reset(); }}),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(MascotTargetResolutionControllerTest, IncidentsAreKeptApartFromTheState) {
  controller->addChangeObserver([this](Field field) { told.push_back(field); });
  startReading();
  send({evaluatingEvent(context(1, 1))});
  told.clear();
  const MascotFocusedWindowSourceIncident focusIncident{
      foundation::Uuid::random(), 4410, context(1, 1), MascotFocusedWindowSourceFailure::streamEndedUnexpectedly{},
      std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000))};
  const MascotWindowOrderingQueryIncident orderingIncident{
      {foundation::Uuid::random(), 3}, 4410, context(1, 1),
      MascotWindowOrderingQueryDiscardReason::frontmostApplicationChanged{4410, 77},
      std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'001))};
  // The same incident twice is told twice: every write counts.
  send({MascotTargetResolutionEvent::focusedWindowSourceFailed{focusIncident},
        MascotTargetResolutionEvent::windowOrderingQueryDiscarded{orderingIncident},
        MascotTargetResolutionEvent::focusedWindowSourceFailed{focusIncident}});
  EXPECT_EQ(controller->latestFocusedWindowSourceIncident(), focusIncident);
  EXPECT_EQ(controller->latestWindowOrderingQueryIncident(), orderingIncident);
  EXPECT_EQ(told, (std::vector<Field>{Field::latestFocusedWindowSourceIncident, Field::latestWindowOrderingQueryIncident,
                                      Field::latestFocusedWindowSourceIncident}));
  EXPECT_EQ(reader->phases(), std::vector<std::string>{"evaluating"});
  EXPECT_TRUE(sameState(controller->state(), State::evaluating{context(1, 1)}));
  // Incidents end nothing: the next outcome is still taken.
  send({resolvedEvent(context(1, 1))});
  EXPECT_EQ(reader->phases(), (std::vector<std::string>{"evaluating", "resolved"}));
}

TEST_F(MascotTargetResolutionControllerTest, LifecyclesAreToldOnlyWhenTheyChange) {
  controller->addChangeObserver([this](Field field) { told.push_back(field); });
  startReading();
  send({evaluatingEvent(context(1, 1)), evaluatingEvent(context(1, 2))});
  controller->stop();
  controller->stop();
  EXPECT_EQ(told, (std::vector<Field>{Field::lifecycle, Field::stateStreamLifecycle, Field::state, Field::state,
                                      Field::state, Field::lifecycle, Field::stateStreamLifecycle}));
}

TEST_F(MascotTargetResolutionControllerTest, StatesYieldedBeforeTheFirstReadAreKept) {
  auto stream = controller->start();
  ASSERT_TRUE(stream);
  settle();
  send({evaluatingEvent(context(1, 1)), resolvedEvent(context(1, 1))});
  reader.emplace(io.get_executor(), std::move(*stream));
  settle();
  EXPECT_EQ(reader->phases(), (std::vector<std::string>{"evaluating", "resolved"}));
}

TEST_F(MascotTargetResolutionControllerTest, AnObserverMayStopTheControllerAtItsFirstState) {
  // Started from within a handler, with the resolver's first event ready: the first state is published
  // before anything waits, and its observer stops the controller right there.
  resolver->sendOnStart({evaluatingEvent(context(1, 1))});
  controller->addChangeObserver([this](Field field) {
    if (field == Field::state && controller->state().phase() == Phase::evaluating) controller->stop();
  });
  boost::asio::post(io, [this] { startReading(); });
  EXPECT_NO_THROW(settle());
  EXPECT_EQ(reader->phases(), (std::vector<std::string>{"evaluating", "finished"}));
  EXPECT_TRUE(resolver->streamReleased());
}

TEST_F(MascotTargetResolutionControllerTest, AReleasedControllerEndsItsStreamAndLetsTheResolverGo) {
  startReading();
  send({evaluatingEvent(context(1, 1))});
  controller.reset();
  settle();
  EXPECT_TRUE(reader->ended()) << "the consumer would wait forever";
  EXPECT_TRUE(resolver->streamReleased());
  // A late event of the resolver finds nobody.
  send({resolvedEvent(context(1, 1))});
  EXPECT_EQ(reader->phases(), std::vector<std::string>{"evaluating"});
}

}  // namespace
}  // namespace wayfern::resolution_controller_test
