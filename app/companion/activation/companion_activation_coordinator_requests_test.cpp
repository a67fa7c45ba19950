#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/activation/testing/activation_fixture.hpp"

namespace wayfern::companion_activation_coordinator_requests_tests {
namespace {

using companion_activation_testing::ActivationFixture;
using Failure = CompanionActivationControllerFailure;
using FailureMap = CompanionActivationRequestEntries::FailureMap;
using Lifecycle = CompanionActivationClaimLifecycle;

const CompanionPresentationFailure kPanelStuck = CompanionPresentationFailure::desktopInteractionPanelMissing{};

// What the companion's coordinator asks of the controller once the companion is open: the user's close
// and its own termination requests, through the handlers the activation installed.
class CoordinatorRequestsTest : public ::testing::Test, public ActivationFixture {
 protected:
  void SetUp() override {
    auto activated = await(controller_->activate(request(std::nullopt)));
    ASSERT_TRUE(activated) << activated.error().code();
  }
  void closeThePanel() { world_.coordinator->handlePanelInteraction(CompanionPanelInteraction::closeRequested{}); }
  bool released() { return !claim().has_value(); }
};

TEST_F(CoordinatorRequestsTest, TheUsersCloseReleasesTheCompanionAndEndsItsOperation) {
  closeThePanel();
  EXPECT_EQ(controller_->inFlightOperationsOf(activation()), 1);
  ASSERT_TRUE(runUntil([this] { return released(); }));
  settle();
  EXPECT_EQ(endings(), std::vector<std::string>{"host-user-close-succeeded"});
  EXPECT_TRUE(controller_->panelCloseFailures().empty());
  EXPECT_EQ(controller_->inFlightOperationsOf(activation()), 0);
}

TEST_F(CoordinatorRequestsTest, AFailedCloseIsKeptAndItsOperationEndedAllTheSame) {
  world_.presenter->replies.dismissals.answerAlways(std::unexpected(kPanelStuck));
  closeThePanel();
  ASSERT_TRUE(runUntil([this] { return !controller_->panelCloseFailures().empty(); }));
  settle();
  EXPECT_EQ(controller_->panelCloseFailures(),
            (FailureMap{{activation(), Failure::host(CompanionHostFailure::coordinator(
                                           CompanionPresentationCoordinatorFailure::presentation(kPanelStuck)))}}));
  EXPECT_TRUE(controller_->lifecycleFailures().empty());
  EXPECT_EQ(controller_->inFlightOperationsOf(activation()), 0);
}

TEST_F(CoordinatorRequestsTest, AClosedPanelIsIgnoredOnceShutdownBegan) {
  controller_->beginApplicationShutdown();
  closeThePanel();
  settle();
  EXPECT_EQ(controller_->inFlightOperationsOf(activation()), 0);
  EXPECT_EQ(claim()->lifecycle, Lifecycle{Lifecycle::active{}});
  EXPECT_TRUE(endings().empty());
}

TEST_F(CoordinatorRequestsTest, TheTargetWindowClosingEndsTheCompanionAndLeavesAProof) {
  await(world_.coordinator->requestTermination(CompanionCoordinatorTerminationRequest::targetWindowClosed));
  EXPECT_TRUE(released());
  EXPECT_EQ(endings(), std::vector<std::string>{"host-target-window-closed"});
  EXPECT_TRUE(await(proofStore_.hasClosureProof(world_.context.resolvedIdentity)));
  EXPECT_TRUE(controller_->lifecycleFailures().empty());
  EXPECT_EQ(controller_->inFlightOperationsOf(activation()), 0);
}

TEST_F(CoordinatorRequestsTest, AFailedCoordinatorEndsTheCompanion) {
  world_.coordinator->fail(CompanionPresentationCoordinatorFailure::observationEndedUnexpectedly());
  ASSERT_TRUE(runUntil([this] { return released(); }));
  settle();
  ASSERT_EQ(endings().size(), 1U);
  EXPECT_TRUE(endings()[0].starts_with("host-coordinator-failed:")) << endings()[0];
  EXPECT_FALSE(hosts_.activationIDs().contains(activation()));
  EXPECT_TRUE(controller_->lifecycleFailures().empty());
}

// The panel of a failed coordinator could not be taken down: the window stays held for the run, and the
// reason is kept where the coordinator's requests keep their failures.
TEST_F(CoordinatorRequestsTest, AFailedCoordinatorWhosePanelStayedKeepsTheWindowAndRecordsWhy) {
  world_.presenter->replies.dismissals.answerAlways(std::unexpected(kPanelStuck));
  world_.coordinator->fail(CompanionPresentationCoordinatorFailure::observationEndedUnexpectedly());
  ASSERT_TRUE(runUntil([this] { return !controller_->lifecycleFailures().empty(); }));
  settle();
  EXPECT_EQ(controller_->lifecycleFailures(), (FailureMap{{activation(), Failure::coordinatorCleanup(kPanelStuck)}}));
  EXPECT_EQ(claim()->lifecycle, Lifecycle{Lifecycle::cleanupFailed{{CompanionCleanupFailureKind::coordinatorFailure}}});
  EXPECT_TRUE(hosts_.activationIDs().contains(activation()));
  EXPECT_EQ(controller_->inFlightOperationsOf(activation()), 0);
}

TEST_F(CoordinatorRequestsTest, TheHandlersDoNotKeepTheControllerAndDoNothingOnceItIsGone) {
  const std::weak_ptr<CompanionActivationController> held = controller_;
  controller_.reset();
  EXPECT_TRUE(held.expired());
  closeThePanel();
  await(world_.coordinator->requestTermination(CompanionCoordinatorTerminationRequest::targetWindowClosed));
  EXPECT_EQ(claim()->lifecycle, Lifecycle{Lifecycle::active{}});
  EXPECT_TRUE(endings().empty());
}

}  // namespace
}  // namespace wayfern::companion_activation_coordinator_requests_tests
