// The once-a-second check of the target's activity on the virtual clock: one run while the panel is shown
// on the desktop, what each pass reads, what it records when a reading fails, and how a run ends.
#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"
#include "app/companion/presentation/testing/stamped_target_observations.hpp"

namespace wayfern::companion_verification_tests {
namespace {

using namespace std::chrono_literals;
using companion_activation_display_testing::windowAt;
using VerificationFailure = CompanionTargetActivityVerificationFailure;
using FocusEvent = FocusedWindowDiscoveryEvent;

// The test's clock, whose next sleep can fail otherwise than by cancellation.
class FailingSleepClock final : public foundation::Clock {
 public:
  explicit FailingSleepClock(foundation::VirtualClock& inner) : inner_(inner) {}
  TimePoint now() const override { return inner_.now(); }
  foundation::ContinuousClock::time_point continuousNow() const override { return inner_.continuousNow(); }
  boost::asio::awaitable<void> sleepUntil(TimePoint deadline) override {
    if (failNextSleep) {
      failNextSleep = false;
      throw boost::system::system_error(boost::asio::error::fault);
    }
    co_await inner_.sleepUntil(deadline);
  }
  bool failNextSleep = false;

 private:
  foundation::VirtualClock& inner_;
};

struct VerifiedCompanion : companion_presentation_testing::CompanionCoordinatorHarness {
  // Started and shown beside the target, which is in front with its window focused.
  void startVisible() {
    start();
    showWithTargetActive();
  }
  void showWithTargetActive() {
    observe();
    ASSERT_TRUE(std::holds_alternative<State::visible>(coordinator->presentationState().value));
    sources.focusedWindows->focus(kTarget);
    sources.focusedWindows->send(
        FocusEvent::focused{kTarget, testing::evidenceOf(WindowEvidenceSource::accessibility)});
    poll();
    ASSERT_EQ(presenter->targetApplicationStates.back(), CompanionTargetApplicationState::active);
  }
  bool isVerifying() const { return coordinator->hasTask(Task::targetActivityVerification); }
  const std::optional<foundation::Uuid>& runID() const {
    return coordinator->targetActivity().targetActivityVerificationID;
  }
};

class CompanionCoordinatorVerificationTest : public ::testing::Test, public VerifiedCompanion {};

TEST_F(CompanionCoordinatorVerificationTest, OneRunWhileThePanelIsShownAndNoneOnceItIsHidden) {
  startVisible();
  ASSERT_TRUE(isVerifying());
  const auto run = runID();
  ASSERT_TRUE(run.has_value());
  // Every application of the target's state asks for verification again: the run stays the same.
  target.activation->activate(kOtherProcess);
  poll();
  target.activation->activate(kTarget.processID);
  poll();
  EXPECT_EQ(runID(), run);

  companion_presentation_testing::ObservedTargetFacts minimized;
  minimized.lifecycle = WindowLifecycle::minimized;
  observe(minimized);
  ASSERT_TRUE(std::holds_alternative<State::hidden>(coordinator->presentationState().value));
  EXPECT_FALSE(isVerifying());
  EXPECT_EQ(runID(), std::nullopt);
  const auto revalidations = presenter->replies.revalidations.calls();
  advance(3s);
  EXPECT_EQ(presenter->replies.revalidations.calls(), revalidations);
}

TEST_F(CompanionCoordinatorVerificationTest, EachPassReadsOnlyWhatCanHaveChanged) {
  startVisible();
  const auto queries = displays->orderQueries().size();
  advance(1s);
  // The target is in front with the recorded window: its focus is read once, nothing is resolved.
  EXPECT_EQ(sources.focusedWindows->readProcesses, std::vector<std::int32_t>{kTarget.processID});
  EXPECT_EQ(displays->orderQueries().size(), queries);
  EXPECT_EQ(presenter->replies.revalidations.calls(), 1);

  // Another application comes to the front without a word from the workspace: the pass finds it and
  // handles it as an activation, and no longer reads the target's focus.
  displays->setWindows({windowAt({7001, kOtherProcess}, {1600, 100, 400, 300})});
  target.activation->setFrontmost(kOtherProcess);
  advance(1s);
  EXPECT_EQ(coordinator->targetActivity().frontmostProcessID, kOtherProcess);
  EXPECT_EQ(displays->orderQueries().size(), queries + 1);
  EXPECT_EQ(presenter->targetApplicationStates.back(), CompanionTargetApplicationState::inactive);
  advance(1s);
  EXPECT_EQ(sources.focusedWindows->readProcesses.size(), 1u);
  EXPECT_EQ(displays->orderQueries().size(), queries + 1) << "the same application, already resolved";
  EXPECT_EQ(presenter->replies.revalidations.calls(), 3);
}

TEST_F(CompanionCoordinatorVerificationTest, AFocusChangeFoundByAPassIsHandledLikeALiveOne) {
  startVisible();
  const WindowIdentity otherTargetWindow{4202, kTarget.processID};
  sources.focusedWindows->focus(otherTargetWindow);
  advance(1s);
  EXPECT_EQ(coordinator->targetActivity().focusedWindowIdentity, otherTargetWindow);
  EXPECT_EQ(presenter->targetApplicationStates.back(), CompanionTargetApplicationState::inactive);
}

TEST_F(CompanionCoordinatorVerificationTest, AFailedReadingIsRecordedTheTargetCountsInactiveAndTheChecksGoOn) {
  struct Case {
    std::string name;
    std::function<void(VerifiedCompanion&)> arrange;
    VerificationFailure expected;
    std::optional<std::int32_t> frontmostAfter;
  };
  const FocusedWindowDiscoveryFailure readFailure =
      FocusedWindowDiscoveryFailure::focusedWindowValueInvalid{kTarget.processID};
  const std::vector<Case> cases{
      {"no application in front", [](VerifiedCompanion& test) { test.target.activation->setFrontmost(0); },
       VerificationFailure::application(ApplicationActivationFailure::invalidProcessID{0}), std::nullopt},
      {"the target's focused window cannot be read",
       [&](VerifiedCompanion& test) { test.sources.focusedWindows->readings.answerNext(std::unexpected(readFailure)); },
       VerificationFailure::focusedWindow(readFailure), kTarget.processID},
  };
  for (const Case& failing : cases) {
    SCOPED_TRACE(failing.name);
    VerifiedCompanion test;
    test.startVisible();
    failing.arrange(test);
    test.advance(1s);
    EXPECT_EQ(test.coordinator->lastTargetActivityVerificationFailure(), failing.expected);
    EXPECT_EQ(test.coordinator->targetActivity().frontmostProcessID, failing.frontmostAfter);
    EXPECT_EQ(test.coordinator->targetActivity().focusedWindowIdentity, std::nullopt);
    EXPECT_EQ(test.presenter->targetApplicationStates.back(), CompanionTargetApplicationState::inactive);
    EXPECT_EQ(test.presenter->replies.revalidations.calls(), 1) << "the attachment is still checked";

    // The next pass, a second later, reads again and finds the target active.
    test.target.activation->setFrontmost(kTarget.processID);
    test.advance(1s);
    EXPECT_EQ(test.coordinator->lastTargetActivityVerificationFailure(), std::nullopt);
    EXPECT_EQ(test.presenter->targetApplicationStates.back(), CompanionTargetApplicationState::active);
  }
}

TEST_F(CompanionCoordinatorVerificationTest, AFailedAttachmentCheckIsRecordedAndTheRunGoesOn) {
  startVisible();
  const CompanionPresentationFailure failure = CompanionPresentationFailure::desktopInteractionPanelMissing{};
  presenter->replies.revalidations.answerNext(std::unexpected(failure));
  advance(1s);
  EXPECT_EQ(coordinator->lastTargetActivityVerificationFailure(), VerificationFailure::desktopAttachment(failure));
  EXPECT_TRUE(isVerifying());
  advance(1s);
  EXPECT_EQ(coordinator->lastTargetActivityVerificationFailure(), std::nullopt);
  EXPECT_EQ(presenter->replies.revalidations.calls(), 2);
}

TEST_F(CompanionCoordinatorVerificationTest, TheAttachmentIsNotCheckedWhileThePanelIsDragged) {
  startVisible();
  coordinator->handlePanelInteraction(
      CompanionPanelInteraction::dragBegan{presenter->applied.back().first.layout.frame});
  poll();
  ASSERT_TRUE(coordinator->dragAndSpaces().dragContext.has_value());
  advance(1s);
  EXPECT_EQ(presenter->replies.revalidations.calls(), 0);
  EXPECT_EQ(sources.focusedWindows->readProcesses.size(), 1u) << "the rest of the pass is made";

  coordinator->handlePanelInteraction(CompanionPanelInteraction::dragEnded{{0, 0}});
  poll();
  ASSERT_FALSE(coordinator->dragAndSpaces().dragContext.has_value());
  advance(1s);
  EXPECT_EQ(presenter->replies.revalidations.calls(), 1);
}

TEST_F(CompanionCoordinatorVerificationTest, TheAttachmentIsNotCheckedWhileTheTargetsSpaceChanges) {
  const auto at = [](int seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000 + seconds));
  };
  companion_presentation_testing::SpaceReportingTarget desktop{io.get_executor(), clock, target};
  start();
  companion_presentation_testing::sendWindowServerFacts(target, {}, at(0), false);
  desktop.sendSpacePhase(kTarget, DesktopSpacePhase::stable, at(0));
  poll();
  ASSERT_TRUE(isVerifying());
  desktop.sendSpacePhase(kTarget, DesktopSpacePhase::transitioning, at(10));
  poll();
  ASSERT_TRUE(std::holds_alternative<CompanionSpacePresentationSuppression::active>(
      coordinator->dragAndSpaces().spacePresentationSuppression.value));
  advance(1s);
  EXPECT_EQ(presenter->replies.revalidations.calls(), 0);
  EXPECT_TRUE(isVerifying());
}

TEST_F(CompanionCoordinatorVerificationTest, ASleepThatFailsRecordsTheClockAndEndsTheRun) {
  FailingSleepClock failingClock(clock);
  coordinator = Coordinator::make(io.get_executor(), failingClock, collaborators());
  ASSERT_TRUE(run(coordinator->start()).has_value());
  showWithTargetActive();
  // The pass after the first second goes through; the sleep for the next one fails.
  failingClock.failNextSleep = true;
  advance(1s);
  EXPECT_EQ(coordinator->lastTargetActivityVerificationFailure(), VerificationFailure::clock());
  EXPECT_FALSE(isVerifying());
  EXPECT_EQ(runID(), std::nullopt);
  advance(3s);
  EXPECT_EQ(presenter->replies.revalidations.calls(), 1);
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);
}

TEST_F(CompanionCoordinatorVerificationTest, AStopDuringAPassEndsItWithoutATrace) {
  startVisible();
  auto& held = presenter->replies.revalidations.holdNext();
  advance(1s);
  ASSERT_TRUE(held.isWaiting());
  ASSERT_TRUE(run(coordinator->stop()).has_value());
  EXPECT_TRUE(held.wasCancelled());
  EXPECT_FALSE(isVerifying());
  EXPECT_EQ(coordinator->lastTargetActivityVerificationFailure(), std::nullopt);
}

}  // namespace
}  // namespace wayfern::companion_verification_tests
