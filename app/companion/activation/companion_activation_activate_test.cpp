#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/companion/activation/testing/activation_fixture.hpp"

namespace wayfern::companion_activation_activate_tests {
namespace {

using companion_activation_testing::ActivationFixture;
using Failure = CompanionActivationControllerFailure;
using Primary = CompanionActivationPrimaryFailure;
using Rollback = CompanionActivationRollbackFailure;
using RegistryError = CompanionActivationRegistryError;
using Lifecycle = CompanionActivationClaimLifecycle;
using Outcome = std::expected<CompanionActivationClaim, Failure>;
using Fixture = ActivationFixture;

const CompanionActivationID kIncumbent{binding_samples::uuid("AC000000-0000-4000-8000-0000000000AA")};
const SurfaceID kIncumbentSurface{binding_samples::uuid("5F000000-0000-4000-8000-0000000000AA")};
const Failure kShutdown = Failure::admission(CompanionActivationAdmissionFailure::applicationShutdownInProgress());
const CompanionPresentationFailure kPanelStuck = CompanionPresentationFailure::desktopInteractionPanelMissing{};

class ActivateFixture : public ActivationFixture {
 public:
  // Until the activation waits for the first step of the coordinator's start (the focused-window
  // subscription), which the test then answers.
  void holdTheStart() { world_.sources.focusedWindows->subscriptions.holdNext(); }
  bool startHeld() { return world_.sources.focusedWindows->subscriptions.held().isWaiting(); }
  void releaseTheStart() {
    world_.sources.focusedWindows->subscriptions.held().release(makeObservationStream<FocusedWindowDiscoveryEvent>());
  }
  // The first message's binding of the window, made in an earlier run; the window as this run captures it
  // after the relaunch.
  ThreadWindowInstanceEvidence bindWindowInAnEarlierRun() {
    auto command = binding_samples::firstMessageCommand();
    auto earlier = binding_samples::windowInstance();
    earlier.captureScopeID = WindowInstanceCaptureScopeID{binding_samples::uuid("5C0FE000-0000-4000-8000-0000000000EE")};
    command.evidence.back() = ThreadWindowBindingEvidence::currentWindowInstance(earlier);
    EXPECT_TRUE(await(store_.createBinding(std::move(command))));
    auto relaunched = targetInstance();
    relaunched.capturedAt = binding_samples::kLater;
    return relaunched;
  }
};

struct ActivateCase {
  std::string_view name;
  // Before the activation starts.
  std::function<void(ActivateFixture&)> arrange;
  // Drives the activation under way to its end.
  std::function<void(ActivateFixture&, std::future<Outcome>&)> drive;
  std::function<Failure(ActivateFixture&)> failure;
  std::vector<std::string> endings;  // of the request's page; a failure's detail is cut off
  std::optional<Lifecycle> claimAfter = std::nullopt;  // none: no claim is left for the window
  bool hostInstalledAfter = false;
};

std::ostream& operator<<(std::ostream& out, const ActivateCase& activateCase) { return out << activateCase.name; }

void toTheEnd(ActivateFixture& fixture, std::future<Outcome>& activated) { ASSERT_TRUE(fixture.runUntilReady(activated)); }
// Shutdown begins while the registry call at `call` (counted from 1) waits.
std::function<void(ActivateFixture&, std::future<Outcome>&)> shutdownAtRegistryCall(int call) {
  return [call](ActivateFixture& fixture, std::future<Outcome>& activated) {
    for (int answered = 1; answered < call; ++answered) fixture.stepRegistry();
    fixture.controller_->beginApplicationShutdown();
    fixture.releaseRegistry();
    ASSERT_TRUE(fixture.runUntilReady(activated));
  };
}
void holdRegistry(ActivateFixture& fixture) { fixture.holdRegistry(); }
CompanionActivationReservation incumbentOf(const ActivateFixture& fixture) {
  return {CompanionThreadAssociation::unbound{}, kIncumbent, fixture.world_.context.resolvedIdentity, kIncumbentSurface};
}

std::vector<std::string> cutDetails(std::vector<std::string> endings) {
  for (auto& ending : endings) ending = ending.substr(0, ending.find(':'));
  return endings;
}

class ActivateFailureTest : public ::testing::TestWithParam<ActivateCase>, public ActivateFixture {};

TEST_P(ActivateFailureTest, FailsAndUndoesWhatItDidOrNamesTheUndoStepThatFailed) {
  const auto& activateCase = GetParam();
  activateCase.arrange(*this);
  auto activated = start(controller_->activate(request(std::nullopt)));
  activateCase.drive(*this, activated);
  ASSERT_TRUE(runUntilReady(activated));

  EXPECT_EQ(activated.get(), std::unexpected(activateCase.failure(*this)));
  EXPECT_EQ(cutDetails(endings()), activateCase.endings);
  const auto left = claim();
  if (activateCase.claimAfter) {
    ASSERT_TRUE(left);
    EXPECT_EQ(left->lifecycle, *activateCase.claimAfter);
  } else if (left) {
    EXPECT_NE(left->activationID, activation()) << "the activation's claim was left behind";
  }
  EXPECT_EQ(hosts_.activationIDs().contains(activation()), activateCase.hostInstalledAfter);
  EXPECT_EQ(controller_->inFlightOperationsOf(activation()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActivateFailureTest,
    ::testing::Values(
        ActivateCase{"admissionRefused",
                     [](ActivateFixture& fixture) { fixture.controller_->beginApplicationShutdown(); }, toTheEnd,
                     [](auto&) { return kShutdown; }, {"activation-admission-failed"}},
        // Another companion holds the window: it is left alone.
        ActivateCase{"windowOccupied",
                     [](ActivateFixture& fixture) {
                       ASSERT_TRUE(fixture.await(fixture.registry_.reserve(incumbentOf(fixture))));
                     },
                     toTheEnd,
                     [](ActivateFixture& fixture) {
                       return Failure::registry(RegistryError::windowOccupied(
                           fixture.world_.context.resolvedIdentity,
                           CompanionActivationClaim::reservedFor(incumbentOf(fixture))));
                     },
                     {"activation-reservation-failed"}, Lifecycle::reserved{}},
        ActivateCase{"shutdownWhileReserving", holdRegistry, shutdownAtRegistryCall(1),
                     [](auto&) { return kShutdown; }, {"activation-cancelled-for-shutdown"}},
        ActivateCase{"compositionFailed",
                     [](ActivateFixture& fixture) {
                       fixture.composition_.failure =
                           CompanionHostCompositionFailure::claimNotReserved(Lifecycle::active{});
                     },
                     toTheEnd,
                     [](auto&) {
                       return Failure::activationFailed(
                           Primary::composition(CompanionHostCompositionFailure::claimNotReserved(Lifecycle::active{})));
                     },
                     {"activation-composition-failed"}},
        // A host left installed for the activation: the new host is discarded, the incumbent kept.
        ActivateCase{"hostAlreadyInstalled",
                     [](ActivateFixture& fixture) {
                       ASSERT_TRUE(fixture.hosts_.installHost(fixture.world_.makeHost(), fixture.world_.claim()));
                     },
                     toTheEnd,
                     [](ActivateFixture& fixture) {
                       return Failure::activationFailed(Primary::hostCollection(
                           CompanionHostCollectionError::hostAlreadyInstalled(fixture.activation(),
                                                                              CompanionHostLifecycle::inactive)));
                     },
                     {"host-cancelled-before-start"}, std::nullopt, true},
        // Someone committed the claim while the activation composed its host.
        ActivateCase{"commitRefused", holdRegistry,
                     [](ActivateFixture& fixture, std::future<Outcome>&) {
                       auto committedMeanwhile = fixture.start(fixture.registry_.commitActive(fixture.activation()));
                       fixture.releaseRegistry();
                       ASSERT_TRUE(fixture.runUntilReady(committedMeanwhile));
                     },
                     [](ActivateFixture& fixture) {
                       return Failure::activationFailed(Primary::registry(RegistryError::invalidTransition(
                           fixture.activation(), Lifecycle::active{}, CompanionActivationTransition::commitActive{})));
                     },
                     {"host-cancelled-before-start"}},
        ActivateCase{"shutdownWhileCommitting", holdRegistry, shutdownAtRegistryCall(2),
                     [](auto&) { return kShutdown; }, {"host-cancelled-before-start"}},
        ActivateCase{"startFailed",
                     [](ActivateFixture& fixture) {
                       fixture.world_.sources.focusedWindows->subscriptions.answerNext(
                           std::unexpected(FocusedWindowDiscoveryFailure::invalidProcessID{5150}));
                     },
                     toTheEnd,
                     [](auto&) {
                       return Failure::activationFailed(Primary::host(
                           CompanionHostFailure::coordinator(CompanionPresentationCoordinatorFailure::focusedWindowObservation(
                               FocusedWindowDiscoveryFailure::invalidProcessID{5150}))));
                     },
                     {"host-coordinator-start-failed"}},
        // The panel could not be taken down: the window stays held, and the host installed, for the run.
        ActivateCase{"startFailedAndThePanelStayed",
                     [](ActivateFixture& fixture) {
                       fixture.world_.sources.focusedWindows->subscriptions.answerNext(
                           std::unexpected(FocusedWindowDiscoveryFailure::invalidProcessID{5150}));
                       fixture.world_.presenter->replies.dismissals.answerAlways(std::unexpected(kPanelStuck));
                     },
                     toTheEnd,
                     [](auto&) {
                       return Failure::activationFailed(Primary::host(
                           CompanionHostFailure::coordinator(CompanionPresentationCoordinatorFailure::focusedWindowObservation(
                               FocusedWindowDiscoveryFailure::invalidProcessID{5150}))));
                     },
                     {"host-coordinator-start-failed"},
                     Lifecycle::cleanupFailed{{CompanionCleanupFailureKind::panelCleanup}}, true},
        // Started, then torn down as a close.
        ActivateCase{"shutdownWhileStarting", [](ActivateFixture& fixture) { fixture.holdTheStart(); },
                     [](ActivateFixture& fixture, std::future<Outcome>&) {
                       ASSERT_TRUE(fixture.runUntil([&fixture] { return fixture.startHeld(); }));
                       fixture.controller_->beginApplicationShutdown();
                       fixture.releaseTheStart();
                     },
                     [](auto&) { return kShutdown; }, {"host-user-close-succeeded"}}),
    [](const ::testing::TestParamInfo<ActivateCase>& tried) { return std::string(tried.param.name); });

class ActivateTest : public ::testing::Test, public ActivateFixture {};

TEST_F(ActivateTest, OpensTheCompanionAndReturnsTheClaimAsCommitted) {
  auto made = request(std::nullopt);
  made.initialTargetActivationPolicy = CompanionInitialTargetActivationPolicy::activateBeforePresentation;
  const auto activated = await(controller_->activate(made));

  const CompanionActivationClaim expected{CompanionThreadAssociation::unbound{}, activation(),
                                          world_.context.resolvedIdentity, world_.context.surfaceID, Lifecycle::active{}};
  EXPECT_EQ(activated, expected);
  EXPECT_EQ(claim(), expected);
  ASSERT_EQ(composition_.requests.size(), 1U);
  EXPECT_EQ(composition_.requests[0].claim.lifecycle, Lifecycle{Lifecycle::reserved{}});
  EXPECT_EQ(composition_.requests[0].initialTargetActivationPolicy,
            CompanionInitialTargetActivationPolicy::activateBeforePresentation);
  auto host = hosts_.host(activation());
  ASSERT_TRUE(host);
  EXPECT_EQ((*host)->lifecycle(), CompanionHostLifecycle::active);
  EXPECT_TRUE(endings().empty());
  EXPECT_EQ(controller_->inFlightOperationsOf(activation()), 0);
}

// The target closed while the host started: the held request is handled once, after the start, as the
// window's close (claim released, host gone, page ended, proof kept); the activation still returns the
// claim it committed, and the handling is over when it returns.
TEST_F(ActivateTest, ATargetClosedWhileTheHostStartsIsHandledOnceAndTheCommittedClaimIsReturned) {
  holdTheStart();
  auto activated = start(controller_->activate(request(std::nullopt)));
  ASSERT_TRUE(runUntil([this] { return startHeld(); }));
  await(world_.coordinator->requestTermination(CompanionCoordinatorTerminationRequest::targetWindowClosed));
  EXPECT_EQ(claim()->lifecycle, Lifecycle{Lifecycle::active{}}) << "held until the start is over";
  releaseTheStart();
  ASSERT_TRUE(runUntilReady(activated));

  EXPECT_EQ(activated.get(), (CompanionActivationClaim{CompanionThreadAssociation::unbound{}, activation(),
                                                       world_.context.resolvedIdentity, world_.context.surfaceID,
                                                       Lifecycle::active{}}));
  EXPECT_EQ(claim(), std::nullopt);
  EXPECT_FALSE(hosts_.host(activation()));
  EXPECT_EQ(endings(), std::vector<std::string>{"host-target-window-closed"});
  EXPECT_TRUE(await(proofStore_.hasClosureProof(world_.context.resolvedIdentity)));
  EXPECT_EQ(controller_->inFlightOperationsOf(activation()), 0);
}

TEST_F(ActivateTest, ARollbackThatFindsTheClaimNoLongerReservedStopsThereAndSaysWhere) {
  holdRegistry();
  auto activated = start(controller_->activate(request(std::nullopt)));
  // A close begins while the reservation waits, and takes the claim right after it.
  auto closing = start(controller_->beginTermination(activation(), CompanionActivationTerminationReason::userClosed{}));
  releaseRegistry();
  ASSERT_TRUE(runUntilReady(activated));
  ASSERT_TRUE(runUntilReady(closing));

  const Lifecycle terminating = Lifecycle::terminating{CompanionActivationTerminationReason::userClosed{}};
  EXPECT_EQ(activated.get(),
            std::unexpected(Failure::activationRollbackFailed(
                Primary::registry(RegistryError::invalidTransition(activation(), terminating,
                                                                   CompanionActivationTransition::commitActive{})),
                Rollback::registry(RegistryError::invalidTransition(
                    activation(), terminating,
                    CompanionActivationTransition::beginTermination{
                        CompanionActivationTerminationReason::activationFailed{}})))));
  EXPECT_EQ(claim()->lifecycle, terminating);
  EXPECT_EQ(controller_->inFlightOperationsOf(activation()), 0);
}

// The window's binding, made in an earlier run, is found by its recovery descriptor and revised to name
// this run's instance: the claim is bound to it, and the revision stays when the activation fails later.
TEST_F(ActivateTest, ABindingFoundByItsDescriptorBindsTheClaimAndStaysRevisedWhenTheActivationFails) {
  const auto relaunched = bindWindowInAnEarlierRun();
  const CompanionThreadAssociation revised = CompanionThreadAssociation::bound{
      {CompanionWindowBindingID{binding_samples::kBindingA}, ThreadWindowBindingRevision{1}, binding_samples::thread()}};


  composition_.failure = CompanionHostCompositionFailure::claimNotReserved(Lifecycle::active{});
  EXPECT_EQ(await(controller_->activate(request(binding_samples::thread(), std::nullopt, relaunched))),
            std::unexpected(Failure::activationFailed(
                Primary::composition(CompanionHostCompositionFailure::claimNotReserved(Lifecycle::active{})))));
  ASSERT_EQ(composition_.requests.size(), 1U);
  EXPECT_EQ(composition_.requests[0].claim.threadAssociation, revised);
  MacOSThreadWindowBindingStore reader(io_.get_executor(), bindingFile());
  auto stored = await(reader.bindingsForThread(binding_samples::thread()));
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 1U);
  EXPECT_EQ(stored->front().revision, ThreadWindowBindingRevision{1});

  composition_.failure.reset();
  const auto activated = await(controller_->activate(request(binding_samples::thread(), std::nullopt, relaunched)));
  ASSERT_TRUE(activated) << activated.error().code();
  EXPECT_EQ(activated->threadAssociation, revised);
}

// The window's binding is held by another companion (on another window): the registry refuses the
// binding before it looks at the window, and the other companion keeps its claim.
TEST_F(ActivateTest, ABindingHeldByAnotherCompanionIsRefusedAndThatCompanionIsLeftAlone) {
  const auto relaunched = bindWindowInAnEarlierRun();
  const CompanionThreadBinding binding{CompanionWindowBindingID{binding_samples::kBindingA},
                                       ThreadWindowBindingRevision{1}, binding_samples::thread()};
  const CompanionActivationReservation incumbent{CompanionThreadAssociation::bound{binding}, kIncumbent,
                                                 WindowIdentity{4300, 77}, kIncumbentSurface};
  ASSERT_TRUE(await(registry_.reserve(incumbent)));

  const auto made = request(binding_samples::thread(), std::nullopt, relaunched);
  const CompanionActivationReservation proposed{CompanionThreadAssociation::bound{binding}, activation(),
                                                world_.context.resolvedIdentity, world_.context.surfaceID};
  EXPECT_EQ(await(controller_->activate(made)),
            std::unexpected(Failure::registry(
                RegistryError::bindingOccupied(proposed, CompanionActivationClaim::reservedFor(incumbent)))));
  EXPECT_EQ(endings(), std::vector<std::string>{"activation-reservation-failed"});
  EXPECT_EQ(await(registry_.claimForActivation(kIncumbent)), CompanionActivationClaim::reservedFor(incumbent));
  EXPECT_TRUE(composition_.requests.empty());
}

// Shutdown's drain waits for an activation under way, which then finds shutdown begun.
TEST_F(ActivateTest, ShutdownsDrainWaitsForAnActivationUnderWay) {
  holdTheStart();
  auto activated = start(controller_->activate(request(std::nullopt)));
  ASSERT_TRUE(runUntil([this] { return startHeld(); }));
  controller_->beginApplicationShutdown();
  auto drained = start(controller_->waitForInFlightLifecycleOperationsToDrain(world_.clock, std::chrono::seconds(30)));
  EXPECT_EQ(drained.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  releaseTheStart();
  ASSERT_TRUE(runUntilReady(drained));
  EXPECT_EQ(drained.get(), CompanionLifecycleOperationDrain{});
  ASSERT_TRUE(runUntilReady(activated));
  EXPECT_EQ(activated.get(), std::unexpected(kShutdown));
  EXPECT_EQ(claim(), std::nullopt);
}

// An activation whose task is cancelled (its owner went away) while the host starts still ends its
// in-flight operation, so shutdown's drain is not held until its budget runs out.
TEST_F(ActivateTest, ACancelledActivationEndsItsInFlightOperation) {
  holdTheStart();
  std::optional<foundation::OwnedTask<Outcome>> activating;
  activating.emplace(io_.get_executor(), controller_->activate(request(std::nullopt)));
  ASSERT_TRUE(runUntil([this] { return startHeld(); }));
  EXPECT_EQ(controller_->inFlightOperationsOf(activation()), 1);

  activating.reset();
  ASSERT_TRUE(runUntil([this] { return world_.sources.focusedWindows->subscriptions.held().wasCancelled(); }));
  settle();
  EXPECT_EQ(controller_->inFlightOperationsOf(activation()), 0);
}

}  // namespace
}  // namespace wayfern::companion_activation_activate_tests
