#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/companion/activation/testing/activation_fixture.hpp"

namespace wayfern::companion_activation_close_tests {
namespace {

using companion_activation_testing::ActivationFixture;
using Failure = CompanionActivationControllerFailure;
using RegistryError = CompanionActivationRegistryError;
using Lifecycle = CompanionActivationClaimLifecycle;
using Request = CompanionCoordinatorTerminationRequest;
using Reason = CompanionActivationTerminationReason;

const CompanionPresentationFailure kPanelStuck = CompanionPresentationFailure::desktopInteractionPanelMissing{};

std::vector<std::string> cutDetails(std::vector<std::string> endings) {
  for (auto& ending : endings) ending = ending.substr(0, ending.find(':'));
  return endings;
}

// One companion opened on the world's window, which the test then closes or ends.
class OpenCompanionFixture : public ActivationFixture {
 public:
  void open() {
    auto activated = await(controller_->activate(request(std::nullopt)));
    ASSERT_TRUE(activated) << activated.error().code();
  }
  std::shared_ptr<CompanionHost> host() { return *hosts_.host(activation()); }
  bool proofRecorded() { return await(proofStore_.hasClosureProof(world_.context.resolvedIdentity)); }
  // The proof store full of other windows' proofs.
  void fillProofStore() {
    for (std::uint32_t window = 1; window <= CompanionClosedWindowProofStore::kCapacity; ++window) {
      ASSERT_TRUE(await(proofStore_.recordClosedWindowProof(WindowIdentity{window, 1})));
    }
  }
};

class CloseTest : public ::testing::Test, public OpenCompanionFixture {};

TEST_F(CloseTest, ReleasesTheCompanionAndReportsWhatHappenedToTheTargetsGeometry) {
  open();
  const auto closed = await(controller_->close(activation(), Reason::userClosed{}));

  EXPECT_EQ(closed, CompanionActivationCloseOutcome{CompanionActivationCloseOutcome::noGeometryReservation{}});
  EXPECT_EQ(claim(), std::nullopt);
  EXPECT_FALSE(hosts_.activationIDs().contains(activation()));
  EXPECT_EQ(endings(), std::vector<std::string>{"host-user-close-succeeded"});
  EXPECT_FALSE(proofRecorded());
}

TEST_F(CloseTest, AnUnknownActivationFailsAndTouchesNothing) {
  open();
  const CompanionActivationID unknown{binding_samples::uuid("AC000000-0000-4000-8000-0000000000EE")};
  EXPECT_EQ(await(controller_->close(unknown, Reason::userClosed{})),
            std::unexpected(Failure::registry(RegistryError::claimMissing(unknown))));
  EXPECT_EQ(claim()->lifecycle, Lifecycle{Lifecycle::active{}});
  EXPECT_EQ(host()->lifecycle(), CompanionHostLifecycle::active);
}

TEST_F(CloseTest, ASecondCloseWhileTheFirstRunsFailsAndOnceItEndedFindsNoClaim) {
  open();
  world_.presenter->replies.tileCloses.holdNext();  // the first close's stop waits here
  auto first = start(controller_->close(activation(), Reason::userClosed{}));
  ASSERT_TRUE(runUntil([this] { return world_.presenter->replies.tileCloses.held().isWaiting(); }));

  const Lifecycle terminating = Lifecycle::terminating{Reason::userClosed{}};
  EXPECT_EQ(await(controller_->close(activation(), Reason::userClosed{})),
            std::unexpected(Failure::registry(RegistryError::invalidTransition(
                activation(), terminating, CompanionActivationTransition::beginTermination{Reason::userClosed{}}))));
  EXPECT_EQ(claim()->lifecycle, terminating);

  world_.presenter->replies.tileCloses.held().release({});
  ASSERT_TRUE(runUntilReady(first));
  EXPECT_TRUE(first.get());
  EXPECT_EQ(await(controller_->close(activation(), Reason::userClosed{})),
            std::unexpected(Failure::registry(RegistryError::claimMissing(activation()))));
  EXPECT_EQ(endings(), std::vector<std::string>{"host-user-close-succeeded"});
}

struct TeardownCase {
  std::string_view name;
  std::function<void(OpenCompanionFixture&)> arrange;  // once the companion is open
  // close with userClosed when none
  std::optional<Request> request;
  std::function<std::optional<Failure>(OpenCompanionFixture&)> failure;
  std::optional<Lifecycle> claimAfter;  // none: released
  bool hostInstalledAfter;
  std::vector<std::string> endings;
  bool proofAfter;
};

std::ostream& operator<<(std::ostream& out, const TeardownCase& teardownCase) { return out << teardownCase.name; }

void nothing(OpenCompanionFixture&) {}
std::optional<Failure> succeeds(OpenCompanionFixture&) { return std::nullopt; }
// The host left the collection behind the controller's back.
void takeTheHostAway(OpenCompanionFixture& fixture) {
  ASSERT_TRUE(fixture.await(fixture.host()->stop()));
  ASSERT_TRUE(fixture.hosts_.removeHost(fixture.activation()));
}
void panelStuck(OpenCompanionFixture& fixture) {
  fixture.world_.presenter->replies.dismissals.answerAlways(std::unexpected(kPanelStuck));
}
Failure stopFailed() {
  return Failure::host(CompanionHostFailure::coordinator(CompanionPresentationCoordinatorFailure::presentation(kPanelStuck)));
}

class TeardownTest : public ::testing::TestWithParam<TeardownCase>, public OpenCompanionFixture {};

TEST_P(TeardownTest, EndsTheActivationOrLeavesItsClaimHoldingTheWindowWithTheCause) {
  const auto& teardownCase = GetParam();
  open();
  teardownCase.arrange(*this);

  std::optional<Failure> failure;
  if (teardownCase.request) {
    auto handled = await(controller_->handleCoordinatorTermination(activation(), *teardownCase.request));
    if (!handled) failure = handled.error();
  } else {
    auto closed = await(controller_->close(activation(), Reason::userClosed{}));
    if (!closed) failure = closed.error();
  }

  EXPECT_EQ(failure, teardownCase.failure(*this));
  const auto left = claim();
  if (teardownCase.claimAfter) {
    ASSERT_TRUE(left);
    EXPECT_EQ(left->lifecycle, *teardownCase.claimAfter);
  } else {
    EXPECT_EQ(left, std::nullopt);
  }
  EXPECT_EQ(hosts_.activationIDs().contains(activation()), teardownCase.hostInstalledAfter);
  EXPECT_EQ(cutDetails(endings()), teardownCase.endings);
  EXPECT_EQ(proofRecorded(), teardownCase.proofAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TeardownTest,
    ::testing::Values(
        TeardownCase{"closeWithoutHost", takeTheHostAway, std::nullopt,
                     [](OpenCompanionFixture& fixture) {
                       return std::optional(
                           Failure::hostCollection(CompanionHostCollectionError::hostMissing(fixture.activation())));
                     },
                     Lifecycle::cleanupFailed{{CompanionCleanupFailureKind::hostMissing}}, false,
                     {"host-user-close-succeeded"}, false},
        TeardownCase{"closeWhoseStopFails", panelStuck, std::nullopt, [](auto&) { return std::optional(stopFailed()); },
                     Lifecycle::cleanupFailed{{CompanionCleanupFailureKind::panelCleanup}}, true,
                     {"host-user-close-failed"}, false},
        TeardownCase{"targetWindowClosed", nothing, Request::targetWindowClosed, succeeds, std::nullopt, false,
                     {"host-target-window-closed"}, true},
        TeardownCase{"targetProcessTerminated", nothing, Request::targetProcessTerminated, succeeds, std::nullopt, false,
                     {"host-target-process-terminated"}, true},
        // The companion is released all the same; the refusal comes after.
        TeardownCase{"targetClosedWithTheProofStoreFull",
                     [](OpenCompanionFixture& fixture) { fixture.fillProofStore(); }, Request::targetWindowClosed,
                     [](auto&) {
                       return std::optional(Failure::closedWindowProof(
                           CompanionClosedWindowProofStoreFailure::capacityExceeded(
                               CompanionClosedWindowProofStore::kCapacity)));
                     },
                     std::nullopt, false, {"host-target-window-closed"}, false},
        TeardownCase{"targetClosedAndTheStopFails", panelStuck, Request::targetWindowClosed,
                     [](auto&) { return std::optional(stopFailed()); },
                     Lifecycle::cleanupFailed{{CompanionCleanupFailureKind::panelCleanup}}, true,
                     {"host-target-window-close-failed"}, true},
        // Asked to take a failure the coordinator does not have.
        TeardownCase{"coordinatorFailedWhileRunning", nothing, Request::coordinatorFailed,
                     [](auto&) {
                       return std::optional(Failure::host(CompanionHostFailure::coordinatorFailureExpected(
                           CompanionPresentationCoordinatorLifecycle::running)));
                     },
                     Lifecycle::cleanupFailed{{CompanionCleanupFailureKind::coordinatorFailure}}, true, {}, false}),
    [](const ::testing::TestParamInfo<TeardownCase>& tried) { return std::string(tried.param.name); });

TEST_F(CloseTest, ATerminationRequestForAnActivationTheRegistryNoLongerKnowsTouchesNothing) {
  open();
  const CompanionActivationID unknown{binding_samples::uuid("AC000000-0000-4000-8000-0000000000EE")};
  EXPECT_EQ(await(controller_->handleCoordinatorTermination(unknown, Request::targetWindowClosed)),
            std::unexpected(Failure::registry(RegistryError::claimMissing(unknown))));
  EXPECT_FALSE(proofRecorded());
  EXPECT_EQ(host()->lifecycle(), CompanionHostLifecycle::active);
}

}  // namespace
}  // namespace wayfern::companion_activation_close_tests
