// Recovery on the virtual clock: restarts with back-off, the cap on attempts, the healthy period that
// forgives them, and the wait for accessibility permission.
#include <gtest/gtest.h>

#include "app/companion/mascot_presentation/coordinator/testing/coordinator_test_fixture.hpp"

namespace wayfern {
namespace mascot_presentation_coordinator_recovery_test {

using namespace std::chrono_literals;

class MascotCoordinatorRecoveryTest : public wayfern::testing::CoordinatorTestFixture {};

TEST_F(MascotCoordinatorRecoveryTest, FourFailuresInARowRestartAfterOneTwoFiveAndFiveSecondsWithAttemptsCappedAtThree) {
  failingResolverStarts = 5;  // the first controller and four restarts
  const auto startedAt = clock.now();
  start();
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::scheduled);

  struct Restart {
    std::chrono::seconds at;
    int attempts;
  };
  const Restart restarts[] = {{1s, 1}, {3s, 2}, {8s, 3}, {13s, 3}};
  for (const Restart& restart : restarts) {
    SCOPED_TRACE(restart.at.count());
    const std::size_t made = resolutionMadeAt.size();
    advance(startedAt + restart.at - 1ms - clock.now());
    EXPECT_EQ(resolutionMadeAt.size(), made) << "not before its time";
    advance(1ms);
    ASSERT_EQ(resolutionMadeAt.size(), made + 1);
    EXPECT_EQ(resolutionMadeAt.back() - startedAt, restart.at);
    EXPECT_EQ(coordinator->recoveryAttempts(), restart.attempts);
    EXPECT_EQ(coordinator->targetResolution(), controllers.back()) << "a fresh controller";
  }
}

TEST_F(MascotCoordinatorRecoveryTest, TenHealthySecondsForgiveTheAttemptsAndNineDoNot) {
  failingResolverStarts = 3;
  start();
  advance(8s);  // restarts at 1 s and 3 s fail, the one at 8 s runs
  ASSERT_EQ(coordinator->recoveryAttempts(), 3);
  ASSERT_EQ(coordinator->lifecycle(), Lifecycle::running);
  resolveNewSelection(1);
  observe();
  ASSERT_TRUE(shown());
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::monitoring);
  advance(9s);
  EXPECT_EQ(coordinator->recoveryAttempts(), 3);
  advance(1s);
  EXPECT_EQ(coordinator->recoveryAttempts(), 0);
}

TEST_F(MascotCoordinatorRecoveryTest, TwoIssuesCloseTogetherKeepTheFirstDueTimeAndAHealthyPresentationCallsItOff) {
  start();
  resolveNewSelection(1);
  // A window too narrow for the smallest figure: a layout issue each time, presentation goes on.
  wayfern::testing::ObservedWindowFacts narrow;
  narrow.geometry = wayfern::testing::geometryAt(100, 100, 200, 600);
  observe(narrow);
  ASSERT_TRUE(coordinator->lastRecoveryIssue().has_value());
  ASSERT_TRUE(std::holds_alternative<Issue::layout>(coordinator->lastRecoveryIssue()->value));
  const auto firstIssueAt = clock.continuousNow();
  EXPECT_EQ(coordinator->nextRecoveryAt(), firstIssueAt + 1s);
  EXPECT_EQ(surface->phase(), Phase::unavailable);

  advance(300ms);
  narrow.geometry = wayfern::testing::geometryAt(120, 100, 200, 600);
  observe(narrow);
  EXPECT_EQ(coordinator->nextRecoveryAt(), firstIssueAt + 1s);

  observe();  // wide enough again
  EXPECT_TRUE(shown());
  EXPECT_FALSE(coordinator->nextRecoveryAt().has_value());
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::monitoring);
  advance(2s);
  EXPECT_EQ(controllers.size(), 1u) << "no restart";
}

TEST_F(MascotCoordinatorRecoveryTest, AnObservationThatGaveUpASourceNeedsANewGenerationEvenWhilePresenting) {
  observations->failAccessibilityStarts(4);  // the first start and every retry
  start();
  resolveNewSelection(1);
  observe();
  ASSERT_TRUE(shown()) << "a failed supplementary source does not stop the observation";
  // Its facts went unavailable first (an issue recovery could help with); the presentation called the
  // restart off.
  EXPECT_TRUE(std::holds_alternative<Issue::unavailable>(coordinator->lastRecoveryIssue()->value));
  EXPECT_FALSE(coordinator->nextRecoveryAt().has_value());
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::monitoring);

  // At the next activation the controller retries after 250 ms, 1 s and 2 s, then gives up.
  observations->latest().activation->activate(kOtherWindow.processID);
  advance(3300ms);
  ASSERT_TRUE(coordinator->lastRecoveryIssue().has_value());
  const auto* exhausted = std::get_if<Issue::supplementaryRecoveryExhausted>(&coordinator->lastRecoveryIssue()->value);
  ASSERT_NE(exhausted, nullptr);
  EXPECT_EQ(exhausted->source, WindowEvidenceSource::accessibility);
  ASSERT_TRUE(coordinator->nextRecoveryAt().has_value());
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running) << "the event loop went on";

  wayfern::testing::ObservedWindowFacts moved;
  moved.geometry = wayfern::testing::geometryAt(300, 100);
  observe(moved);
  EXPECT_TRUE(shown());
  EXPECT_TRUE(coordinator->nextRecoveryAt().has_value()) << "presenting does not call the restart off";
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::scheduled);

  advance(2s);  // due a second after the issue, at the next tick
  EXPECT_EQ(controllers.size(), 2u) << "restarted with a new generation";
  resolveNewSelection(2);
  observations->failAccessibilityStarts(0);
  observe();
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::monitoring) << "the restart cleared the flag";
}

TEST_F(MascotCoordinatorRecoveryTest, LostPermissionParksEverythingUntilItReturnsAndThenRestartsAtOnce) {
  start();
  resolveNewSelection(1);
  observe();
  ASSERT_TRUE(shown());
  const int removalsBefore = presenter->removals();

  authorization = SystemPermissionAuthorization::notGranted;
  advance(1s);
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::waitingForAccessibility);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::finished);
  EXPECT_FALSE(shown());
  EXPECT_GT(presenter->removals(), removalsBefore);
  EXPECT_EQ(surface->phase(), Phase::inactive);
  EXPECT_EQ(controllers.back()->lifecycle(), MascotTargetResolutionControllerLifecycle::finished);
  advance(3s);
  EXPECT_EQ(controllers.size(), 1u) << "no restart while permission is missing";
  EXPECT_FALSE(coordinator->nextRecoveryAt().has_value());

  authorization = SystemPermissionAuthorization::granted;
  advance(1s);
  EXPECT_EQ(controllers.size(), 2u);
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::restarting);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
  EXPECT_EQ(resolvers.back()->startCalls(), 1);
}

TEST_F(MascotCoordinatorRecoveryTest, StartingWithoutPermissionWaitsForItWithoutStartingAController) {
  authorization = SystemPermissionAuthorization::notGranted;
  start();
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::waitingForAccessibility);
  EXPECT_EQ(resolvers.back()->startCalls(), 0);
  EXPECT_EQ(controllers.back()->lifecycle(), MascotTargetResolutionControllerLifecycle::idle);

  authorization = SystemPermissionAuthorization::granted;
  advance(1s);
  EXPECT_EQ(controllers.size(), 2u);
  EXPECT_EQ(coordinator->targetResolution(), controllers.back());
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
  resolveNewSelection(1);
  observe();
  EXPECT_TRUE(shown());
}

TEST_F(MascotCoordinatorRecoveryTest, WithRecoveryDisabledIssuesAreOnlyRecorded) {
  failingResolverStarts = 1;
  start(false);
  EXPECT_TRUE(coordinator->lastRecoveryIssue().has_value());
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::inactive);
  advance(10s);
  EXPECT_EQ(controllers.size(), 1u);
}

TEST_F(MascotCoordinatorRecoveryTest, AFailedRemovalWhenStoppingIsACleanUpIssueAndNothingIsScheduled) {
  start();
  resolveNewSelection(1);
  observe();
  const MascotOverlayPresentationFailure stuck =
      MascotOverlayPresentationFailure::visibilityPostconditionMismatch{{surface->surfaceID(), 0}, false, true};
  presenter->failNextRemoval(stuck);
  coordinator->stop();
  io.poll();
  EXPECT_EQ(coordinator->lastRecoveryIssue(), Issue(Issue::cleanup{stuck}));
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::inactive);
  EXPECT_FALSE(coordinator->nextRecoveryAt().has_value());
  EXPECT_EQ(surface->phase(), Phase::inactive);
}

TEST_F(MascotCoordinatorRecoveryTest, AFailedCleanUpDuringARestartIsAnIssueThatSchedulesTheNextAttempt) {
  failingResolverStarts = 1;
  start();
  const MascotOverlayPresentationFailure stuck =
      MascotOverlayPresentationFailure::visibilityPostconditionMismatch{{surface->surfaceID(), 0}, false, true};
  presenter->failNextRemoval(stuck);
  advance(1s);
  EXPECT_EQ(coordinator->lastRecoveryIssue(), Issue(Issue::cleanup{stuck}));
  EXPECT_EQ(controllers.size(), 1u) << "no controller until the overlay is gone";
  EXPECT_EQ(coordinator->recoveryState(), RecoveryState::scheduled);
  advance(2s);
  EXPECT_EQ(controllers.size(), 2u);
}

}  // namespace mascot_presentation_coordinator_recovery_test
}  // namespace wayfern
