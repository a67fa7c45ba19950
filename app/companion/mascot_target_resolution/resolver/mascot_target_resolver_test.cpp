#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

#include <boost/asio/post.hpp>
#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/testing/mascot_resolver_world.hpp"
#include "app/windows/observation_sources/testing/scripted_observation_sources.hpp"

namespace wayfern::target_resolver_test {
namespace {

using namespace testing;
using Event = MascotTargetResolutionEvent;
using Names = std::vector<std::string>;
using Trigger = MascotTargetEvaluationTrigger;
using Reason = MascotTargetUnavailableReason;
using Failure = MascotTargetResolutionFailure;
using State = MascotTargetResolver::State;

using MascotTargetResolverTest = MascotResolverWorld;

TEST_F(MascotTargetResolverTest, TheFirstActivationOpensASelectionThatResolvesTheFrontmostWindow) {
  startReading();
  ASSERT_EQ(eventNames(), (Names{"evaluating", "resolved"}));
  const auto evaluating = eventsOf<Event::evaluating>().front();
  EXPECT_EQ(evaluating.evaluation.trigger, Trigger::frontmostApplicationChanged);
  const auto resolved = eventsOf<Event::resolved>().front().target;
  EXPECT_EQ(resolved.identity, kEditorWindow);
  EXPECT_EQ(resolved.evaluation, evaluating.evaluation) << "the first evaluation finds its target";
  EXPECT_EQ(resolved.applicationBasis, (MascotTargetApplicationBasis::workspace{kEditor}));
  EXPECT_EQ(resolved.evidence.primary().source, WindowEvidenceSource::windowServer);
  EXPECT_EQ(resolver->currentSelection()->targetIdentity, kEditorWindow);
  // From then on the focused window of the frontmost application is followed.
  EXPECT_EQ(focus->subscribedProcesses(), std::vector<std::int32_t>{kEditor});
  EXPECT_TRUE(resolver->focusConnection());
}

TEST_F(MascotTargetResolverTest, ASecondStartIsRefusedAndPublishesNothing) {
  startReading();
  const auto published = eventCount();
  const auto again = startResolver();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), Failure(Failure::alreadyStarted{}));
  settle();
  EXPECT_EQ(eventCount(), published);
}

TEST_F(MascotTargetResolverTest, AnotherApplicationsActivationOpensANewSelectionForItsWindow) {
  startReading();
  const auto first = eventsOf<Event::evaluating>().front().evaluation;
  addWindow(kBrowserWindow.windowID, kBrowser, {300, 200, 900, 700});
  desktop->activateApplication(kBrowser);
  settle();
  ASSERT_EQ(eventNamesFrom(2), (Names{"evaluating", "resolved"}));
  const auto second = eventsOf<Event::evaluating>().back().evaluation;
  EXPECT_EQ(second.trigger, Trigger::frontmostApplicationChanged);
  EXPECT_NE(second.selectionID, first.selectionID);
  EXPECT_EQ(eventsOf<Event::resolved>().back().target.identity, kBrowserWindow);
  EXPECT_EQ(focus->subscribedProcesses(), (std::vector<std::int32_t>{kEditor, kBrowser}));
  EXPECT_EQ(resolver->focusConnection()->processID, kBrowser);
}

TEST_F(MascotTargetResolverTest, ReactivatingTheFrontmostApplicationEvaluatesAgainInTheSameSelection) {
  startReading();
  const auto first = eventsOf<Event::evaluating>().front().evaluation;
  const auto classifications = controls->callCount(kEditorWindow);
  desktop->activateApplication(kEditor);
  settle();
  ASSERT_EQ(eventNamesFrom(2), (Names{"evaluating", "resolved"}));
  const auto again = eventsOf<Event::evaluating>().back().evaluation;
  EXPECT_EQ(again.trigger, Trigger::frontmostApplicationReaffirmed);
  EXPECT_EQ(again.selectionID, first.selectionID);
  EXPECT_GT(again.id.sequence, first.id.sequence);
  // Only unconfirmed classifications are dropped: the confirmed window is not asked again.
  EXPECT_EQ(controls->callCount(kEditorWindow), classifications);
}

TEST_F(MascotTargetResolverTest, ReturningToAnApplicationAfterAnotherOneAsksItsWindowsAgain) {
  startReading();
  const auto classifications = controls->callCount(kEditorWindow);
  addWindow(kBrowserWindow.windowID, kBrowser, {300, 200, 900, 700});
  desktop->activateApplication(kBrowser);
  settle();
  desktop->raiseWindow(kEditorWindow.windowID);
  desktop->activateApplication(kEditor);
  settle();
  EXPECT_EQ(eventsOf<Event::resolved>().back().target.identity, kEditorWindow);
  EXPECT_GT(controls->callCount(kEditorWindow), classifications) << "the classification scope was not reset";
}

TEST_F(MascotTargetResolverTest, AnExcludedApplicationIsUnavailableWithoutEvaluationOrFocusConnection) {
  makeResolver({}, {kBrowser});
  startReading();
  addWindow(kBrowserWindow.windowID, kBrowser, {300, 200, 900, 700});
  desktop->activateApplication(kBrowser);
  settle();
  ASSERT_EQ(eventNamesFrom(2), (Names{"evaluating", "unavailable"}));
  const auto unavailable = eventsOf<Event::unavailable>().back();
  EXPECT_EQ(unavailable.reason, Reason(Reason::frontmostApplicationExcluded{kBrowser}));
  EXPECT_EQ(unavailable.evidence.size(), 1u);
  EXPECT_EQ(focus->subscribedProcesses(), std::vector<std::int32_t>{kEditor});
  EXPECT_FALSE(resolver->focusConnection()) << "the old application's connection was kept";
  EXPECT_FALSE(resolver->focusConnectionPending());
}

// Terminations: only the frontmost application's counts.
struct TerminationCase {
  std::string name;
  std::int32_t terminated = 0;
  Names published;
};

class MascotTargetResolverTerminationTest : public MascotResolverWorld,
                                            public ::testing::WithParamInterface<TerminationCase> {};

TEST_P(MascotTargetResolverTerminationTest, PublishesOnlyForTheFrontmostApplication) {
  addWindow(kBrowserWindow.windowID, kBrowser, {300, 200, 900, 700});
  desktop->raiseWindow(kEditorWindow.windowID);
  startReading();
  desktop->terminateApplication(GetParam().terminated);
  settle();
  EXPECT_EQ(eventNamesFrom(2), GetParam().published);
}

INSTANTIATE_TEST_SUITE_P(Applications, MascotTargetResolverTerminationTest,
                         ::testing::Values(TerminationCase{"Background", MascotResolverWorld::kBrowser, {}},
                                           TerminationCase{"Frontmost", MascotResolverWorld::kEditor, {"evaluating", "unavailable"}}),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(MascotTargetResolverTest, TheFrontmostApplicationsTerminationOpensASelectionWithoutProcess) {
  startReading();
  desktop->terminateApplication(kEditor);
  settle();
  ASSERT_EQ(eventNamesFrom(2), (Names{"evaluating", "unavailable"}));
  EXPECT_EQ(eventsOf<Event::evaluating>().back().evaluation.trigger, Trigger::frontmostApplicationTerminated);
  const auto unavailable = eventsOf<Event::unavailable>().back();
  EXPECT_EQ(unavailable.reason, Reason(Reason::frontmostApplicationTerminated{kEditor}));
  EXPECT_EQ(unavailable.evidence.size(), 1u);
  EXPECT_FALSE(resolver->currentSelection()->frontmostProcessID);
  EXPECT_FALSE(resolver->currentApplication());
  EXPECT_FALSE(resolver->focusConnection());
}

TEST_F(MascotTargetResolverTest, ASpaceWithoutFrontmostApplicationIsUnavailableWithTheReadingsEvidenceFirst) {
  startReading();
  desktop->setFrontmostApplication(std::nullopt);
  desktop->postWorkspaceNotification({std::string(platform::workspace_notification::activeSpaceDidChange), {}});
  settle();
  ASSERT_EQ(eventNamesFrom(2), (Names{"evaluating", "unavailable"}));
  const auto evaluating = eventsOf<Event::evaluating>().back().evaluation;
  EXPECT_EQ(evaluating.trigger, Trigger::activeSpaceChanged);
  EXPECT_NE(evaluating.selectionID, eventsOf<Event::evaluating>().front().evaluation.selectionID);
  const auto unavailable = eventsOf<Event::unavailable>().back();
  EXPECT_EQ(unavailable.reason, Reason(Reason::noFrontmostApplication{}));
  EXPECT_EQ(unavailable.evidence.size(), 2u);
  EXPECT_FALSE(resolver->currentApplication());
}

TEST_F(MascotTargetResolverTest, ASpaceChangeWithTheSameWindowEvaluatesInTheSameSelection) {
  startReading();
  const auto first = eventsOf<Event::evaluating>().front().evaluation;
  desktop->postWorkspaceNotification({std::string(platform::workspace_notification::activeSpaceDidChange), {}});
  settle();
  ASSERT_EQ(eventNamesFrom(2), (Names{"evaluating", "resolved"}));
  const auto again = eventsOf<Event::evaluating>().back().evaluation;
  EXPECT_EQ(again.trigger, Trigger::activeSpaceChanged);
  EXPECT_EQ(again.selectionID, first.selectionID);
  EXPECT_EQ(eventsOf<Event::resolved>().back().target.identity, kEditorWindow);
}

TEST_F(MascotTargetResolverTest, ASpaceChangeToAnotherApplicationResolvesItsFirstEvaluation) {
  startReading();
  addWindow(kBrowserWindow.windowID, kBrowser, {300, 200, 900, 700});
  desktop->setFrontmostApplication(kBrowser);
  desktop->postWorkspaceNotification({std::string(platform::workspace_notification::activeSpaceDidChange), {}});
  settle();
  ASSERT_EQ(eventNamesFrom(2), (Names{"evaluating", "resolved"}));
  const auto evaluating = eventsOf<Event::evaluating>().back().evaluation;
  EXPECT_EQ(eventsOf<Event::resolved>().back().target.evaluation, evaluating) << "a second evaluation was opened";
  EXPECT_EQ(eventsOf<Event::resolved>().back().target.identity, kBrowserWindow);
  // The space evaluation makes sure the new application's focus is followed.
  EXPECT_EQ(focus->subscribedProcesses().back(), kBrowser);
}

// However the consumer goes, the resolver stops with everything it started.
struct StoppingCase {
  std::string name;
  std::function<void(MascotResolverWorld&)> stop;
};

class MascotTargetResolverStoppingTest : public MascotResolverWorld,
                                         public ::testing::WithParamInterface<StoppingCase> {
 public:
  void stopReading() { reader->release(); }
  void stopResolver() { resolver->stop(); }
};

TEST_P(MascotTargetResolverStoppingTest, CancelsEveryTaskAndEndsTheFocusConnection) {
  startReading();
  ASSERT_TRUE(resolver->focusConnection());
  GetParam().stop(*this);
  settle();
  EXPECT_EQ(resolver->state(), State::finished);
  EXPECT_FALSE(resolver->focusConnection());
  EXPECT_EQ(workspaceActivations->subscriptionCount(), 0u) << "the activation stream was kept";
  EXPECT_EQ(spaces->subscriptionCount(), 0u) << "the space stream was kept";
  EXPECT_EQ(focus->streams().front().use_count(), 1) << "the focus stream was kept";
  // Nothing moves any more: no tick, no input.
  const auto published = eventCount();
  desktop->activateApplication(kEditor);
  advance(std::chrono::milliseconds(200));
  EXPECT_EQ(eventCount(), published);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MascotTargetResolverStoppingTest,
    ::testing::Values(
        StoppingCase{"ConsumerLetsTheStreamGo",
                     [](MascotResolverWorld& world) {
                       static_cast<MascotTargetResolverStoppingTest&>(world).stopReading();
                     }},
        StoppingCase{"Stop", [](MascotResolverWorld& world) {
                       static_cast<MascotTargetResolverStoppingTest&>(world).stopResolver();
                     }}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(MascotTargetResolverTest, AResolverReleasedWhileItsEvaluationWaitsLeavesNothingBehind) {
  startReading();
  // The browser's evaluation waits for the classification of its window when the resolver goes.
  addWindow(kBrowserWindow.windowID, kBrowser, {300, 200, 900, 700});
  controls->hold(kBrowserWindow);
  desktop->activateApplication(kBrowser);
  settle();
  ASSERT_EQ(controls->callCount(kBrowserWindow), 1);
  const auto published = eventCount();
  std::weak_ptr<MascotTargetResolver> released = resolver;
  resolver.reset();
  settle();
  EXPECT_TRUE(released.expired()) << "a task kept the resolver";
  controls->release(kBrowserWindow);
  advance(std::chrono::milliseconds(200));
  EXPECT_EQ(eventCount(), published);
  EXPECT_TRUE(reader->ended()) << "the stream of a released resolver did not end";
}

TEST_F(MascotTargetResolverTest, WithoutAFrontmostApplicationTheStartFailsAfterTearingDown) {
  desktop->setFrontmostApplication(std::nullopt);
  makeResolver();
  const auto started = startResolver();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), Failure(Failure::applicationActivation{
                                 ApplicationActivationFailure::frontmostApplicationUnavailable{}}));
  EXPECT_EQ(resolver->state(), State::finished);
  EXPECT_EQ(spaces->subscriptionCount(), 0u);
}

// An input source that fails or ends ends the resolver with a terminal failure of a new evaluation.
struct InputEndCase {
  std::string name;
  std::function<void(testing::ScriptedApplicationActivationSource&)> act;
  Failure failure;
};

class MascotTargetResolverInputEndTest : public MascotResolverWorld,
                                         public ::testing::WithParamInterface<InputEndCase> {};

TEST_P(MascotTargetResolverInputEndTest, EndsTheResolverOnANewEvaluation) {
  auto scripted = std::make_shared<testing::ScriptedApplicationActivationSource>(kEditor);
  activationSource = scripted;
  startReading();
  GetParam().act(*scripted);
  settle();
  ASSERT_EQ(eventNamesFrom(2), (Names{"evaluating", "evaluationFailed"}));
  EXPECT_EQ(eventsOf<Event::evaluating>().back().evaluation.trigger, Trigger::sourceFailure);
  const auto failed = eventsOf<Event::evaluationFailed>().back();
  EXPECT_EQ(failed.failure, GetParam().failure);
  EXPECT_EQ(failed.disposition, MascotTargetEvaluationFailureDisposition::terminal);
  EXPECT_TRUE(reader->ended());
  EXPECT_EQ(resolver->state(), State::finished);
}

INSTANTIATE_TEST_SUITE_P(
    Activations, MascotTargetResolverInputEndTest,
    ::testing::Values(
        InputEndCase{"SourceFails",
                     [](auto& source) { source.fail(ApplicationActivationFailure::invalidProcessID{-3}); },
                     Failure::applicationActivation{ApplicationActivationFailure::invalidProcessID{-3}}},
        InputEndCase{"StreamEnds", [](auto& source) { source.latestStream()->finish(); },
                     Failure::inputStreamEndedUnexpectedly{MascotTargetInputStream::applicationActivation{}}}),
    [](const auto& testInfo) { return testInfo.param.name; });

// Its stream holds the frontmost application's activation and, behind it, the source's failure.
class FailingAtOnceActivationSource final : public ApplicationActivationSource {
 public:
  std::expected<std::int32_t, ApplicationActivationFailure> frontmostApplicationProcessID() override {
    return MascotResolverWorld::kEditor;
  }
  boost::asio::awaitable<std::expected<ObservationStream<ApplicationActivationEvent>, ApplicationActivationFailure>>
  observeActivations() override {
    auto stream = makeObservationStream<ApplicationActivationEvent>();
    stream->yield(ApplicationActivationEvent::activated{MascotResolverWorld::kEditor,
                                                        ScriptedFocusedWindowSource::evidence()});
    stream->yield(
        ApplicationActivationEvent::sourceFailed{ApplicationActivationFailure::frontmostApplicationUnavailable{}});
    co_return stream;
  }
};

TEST_F(MascotTargetResolverTest, InputThatEndsTheResolverBeforeAnyWaitEndsItCleanly) {
  activationSource = std::make_shared<FailingAtOnceActivationSource>();
  makeResolver();
  // Started from within a handler, as the controller starts it: the input task ends its own resolver.
  std::optional<MascotTargetResolutionEventStream> stream;
  boost::asio::post(io, [this, &stream] {
    auto started = startResolver();
    if (started) stream = std::move(*started);
  });
  EXPECT_NO_THROW(settle());
  ASSERT_TRUE(stream);
  reader.emplace(io.get_executor(), std::move(*stream));
  EXPECT_NO_THROW(settle());
  EXPECT_EQ(eventNames(), (Names{"evaluating", "evaluating", "evaluationFailed"}));
  EXPECT_TRUE(reader->ended());
  EXPECT_EQ(resolver->state(), State::finished);
}

TEST_F(MascotTargetResolverTest, AnExhaustedEvaluationSequenceEndsTheResolverOnTheCurrentEvaluation) {
  MascotTargetResolverOptions options;
  options.lastEvaluationSequence = std::numeric_limits<std::uint64_t>::max() - 1;
  makeResolver(options);
  startReading();
  ASSERT_EQ(eventNames(), (Names{"evaluating", "resolved"}));
  const auto last = eventsOf<Event::evaluating>().front().evaluation;
  desktop->activateApplication(kEditor);
  settle();
  ASSERT_EQ(eventNamesFrom(2), Names{"evaluationFailed"});
  const auto failed = eventsOf<Event::evaluationFailed>().back();
  EXPECT_EQ(failed.evaluation, last);
  EXPECT_TRUE(std::holds_alternative<Failure::evaluationSequenceExhausted>(failed.failure.value));
  EXPECT_TRUE(reader->ended());
}

TEST_F(MascotTargetResolverTest, AnExhaustedSelectionSequenceFailsBeforeAnySelection) {
  MascotTargetResolverOptions options;
  options.lastSelectionSequence = std::numeric_limits<std::uint64_t>::max();
  makeResolver(options);
  startReading();
  ASSERT_EQ(eventNames(), Names{"failedBeforeSelection"});
  EXPECT_TRUE(std::holds_alternative<Failure::selectionSequenceExhausted>(
      eventsOf<Event::failedBeforeSelection>().front().failure.value));
  EXPECT_TRUE(reader->ended());
}

TEST_F(MascotTargetResolverTest, AnExhaustedQuerySequenceEndsTheResolverBeforeTheOrderIsRead) {
  MascotTargetResolverOptions options;
  options.lastWindowOrderingQuerySequence = std::numeric_limits<std::uint64_t>::max();
  makeResolver(options);
  startReading();
  ASSERT_EQ(eventNames(), (Names{"evaluating", "evaluating", "evaluationFailed"}));
  EXPECT_EQ(eventsOf<Event::evaluating>().back().evaluation.trigger, Trigger::sourceFailure);
  EXPECT_TRUE(std::holds_alternative<Failure::windowOrderingQuerySequenceExhausted>(
      eventsOf<Event::evaluationFailed>().back().failure.value));
  EXPECT_EQ(delayedOrder.calls(), 0);
  EXPECT_TRUE(reader->ended());
}

TEST_F(MascotTargetResolverTest, AnOutcomeForAReplacedEvaluationEndsTheResolverOnTheNewerOne) {
  startReading();
  const auto replaced = eventsOf<Event::evaluating>().front().evaluation;
  desktop->activateApplication(kEditor);
  settle();
  const auto newer = eventsOf<Event::evaluating>().back().evaluation;
  resolver->publishUnavailable(replaced, Reason::noFrontmostApplication{}, {});
  settle();
  ASSERT_EQ(eventNamesFrom(4), Names{"evaluationFailed"});
  const auto failed = eventsOf<Event::evaluationFailed>().back();
  EXPECT_EQ(failed.evaluation, newer);
  EXPECT_EQ(failed.failure, Failure(Failure::evaluationStateMismatch{newer.id, replaced.id}));
  EXPECT_TRUE(reader->ended());
}

}  // namespace
}  // namespace wayfern::target_resolver_test
