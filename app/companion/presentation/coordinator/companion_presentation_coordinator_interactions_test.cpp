// The panel's interactions as the presenter hands them on: clicks and key status that bring the target
// forward when it is not the main window, close requests, and what each failure leaves recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"
#include "platform/desktop/foreground_input_hold.hpp"

namespace wayfern::companion_interaction_tests {
namespace {

using namespace std::chrono_literals;
using Interaction = CompanionPanelInteraction;
using InteractionFailure = CompanionInteractionFailure;
using MainWindow = CompanionTargetMainWindowEvidence;

const CompanionPanelDragStartFailure kDragStartFailure = CompanionPanelDragStartFailure::panelWindowUnavailable{};
const MainWindow kNotMain = MainWindow::notMain{CompanionTargetNotMainWindowReason::applicationNotFrontmost{6000}};

struct InteractingCompanion : companion_presentation_testing::CompanionCoordinatorHarness {
  void startVisible() {
    start();
    observe();
    ASSERT_TRUE(std::holds_alternative<State::visible>(coordinator->presentationState().value));
  }
  // As the panel reports it, through the handler the host composition installs on the presenter.
  void interact(const Interaction& interaction) {
    if (!presenter->hasInteractionHandler()) presenter->setInteractionHandler(coordinator->panelInteractionHandler());
    presenter->interact(interaction);
    poll();
  }
  const std::optional<InteractionFailure>& lastFailure() const { return coordinator->lastInteractionFailure(); }
};

class CompanionCoordinatorInteractionsTest : public ::testing::Test, public InteractingCompanion {};

TEST_F(CompanionCoordinatorInteractionsTest, InteractionsOutsideRunningChangeNothing) {
  struct Case {
    std::string name;
    std::function<void(InteractingCompanion&)> arrange;
    Lifecycle lifecycle;
  };
  const std::vector<Case> cases{
      {"built, not started", [](InteractingCompanion& test) { test.build(); }, Lifecycle::inactive},
      {"closed",
       [](InteractingCompanion& test) {
         test.startVisible();
         ASSERT_TRUE(test.run(test.coordinator->stop()).has_value());
       },
       Lifecycle::stopped},
      {"failed",
       [](InteractingCompanion& test) {
         test.startVisible();
         test.coordinator->fail(Failure::observationEndedUnexpectedly());
         test.poll();
       },
       Lifecycle::failed},
  };
  for (const Case& outside : cases) {
    SCOPED_TRACE(outside.name);
    InteractingCompanion test;
    outside.arrange(test);
    ASSERT_EQ(test.coordinator->lifecycle(), outside.lifecycle);
    for (const Interaction& interaction :
         {Interaction(Interaction::clicked{}), Interaction(Interaction::becameKey{}),
          Interaction(Interaction::closeRequested{}), Interaction(Interaction::dragStartFailed{kDragStartFailure})}) {
      test.interact(interaction);
    }
    EXPECT_EQ(test.lastFailure(), std::nullopt);
    EXPECT_TRUE(test.targetWork.mainWindowReader->reads.empty());
    EXPECT_FALSE(test.coordinator->hasTask(Task::activation));
  }
}

TEST_F(CompanionCoordinatorInteractionsTest, AClickWhileThePanelIsNotVisibleIsRecorded) {
  start();
  interact(Interaction::clicked{});
  EXPECT_EQ(lastFailure(), InteractionFailure::presentationNotVisible());
  companion_presentation_testing::ObservedTargetFacts minimized;
  minimized.lifecycle = WindowLifecycle::minimized;
  observe(minimized);
  interact(Interaction::dragStartFailed{kDragStartFailure});
  ASSERT_EQ(lastFailure(), InteractionFailure::dragStart(kDragStartFailure));
  interact(Interaction::becameKey{});
  EXPECT_EQ(lastFailure(), InteractionFailure::presentationNotVisible());
  EXPECT_TRUE(targetWork.mainWindowReader->reads.empty());
}

TEST_F(CompanionCoordinatorInteractionsTest, AClickOnTheMainWindowsPanelActivatesNothingAndClearsTheLastFailure) {
  startVisible();
  interact(Interaction::dragStartFailed{kDragStartFailure});
  interact(Interaction::clicked{});
  EXPECT_EQ(targetWork.mainWindowReader->reads, std::vector<WindowIdentity>{kTarget});
  EXPECT_TRUE(targetWork.activator->requests.empty());
  EXPECT_EQ(lastFailure(), std::nullopt);
  EXPECT_FALSE(coordinator->hasTask(Task::activation));
}

// Key status is a click: either one brings the target forward when it is not the main window.
TEST_F(CompanionCoordinatorInteractionsTest, AClickOrKeyStatusBringsTheTargetForwardAndKeepsThePanelKey) {
  for (const Interaction& interaction : {Interaction(Interaction::clicked{}), Interaction(Interaction::becameKey{})}) {
    InteractingCompanion test;
    test.startVisible();
    test.target.activation->activate(kOtherProcess);
    test.poll();
    test.targetWork.mainWindowReader->replies.answerNext(kNotMain);
    test.interact(interaction);
    ASSERT_EQ(test.targetWork.activator->requests.size(), 1u);
    EXPECT_EQ(test.targetWork.activator->requests.front().snapshotToken,
              WindowSnapshotToken::of(*test.coordinator->latestSnapshot()));
    EXPECT_EQ(test.coordinator->targetActivity().frontmostProcessID, kTarget.processID);
    EXPECT_EQ(test.coordinator->targetActivity().focusedWindowIdentity, kTarget);
    EXPECT_EQ(test.presenter->targetApplicationStates.back(), CompanionTargetApplicationState::active);
    EXPECT_EQ(test.presenter->replies.keyRequests.calls(), 1);
    EXPECT_EQ(test.lastFailure(), std::nullopt);
    EXPECT_FALSE(test.coordinator->hasTask(Task::activation));
  }
}

// The agent's keys going to another window, from before the panel became key or from while the main window
// was read: the target is activated and the panel given the keyboard only once they went.
TEST_F(CompanionCoordinatorInteractionsTest, KeyStatusDuringTheAgentsForegroundInputActivatesTheTargetAfterIt) {
  for (const bool whileReading : {false, true}) {
    SCOPED_TRACE(whileReading ? "input begun while the main window was read" : "input under way");
    InteractingCompanion test;
    test.startVisible();
    test.target.activation->activate(kOtherProcess);
    test.poll();
    platform::ForegroundInputHold::Held input;
    if (whileReading) {
      auto& read = test.targetWork.mainWindowReader->replies.holdNext();
      test.interact(Interaction::becameKey{});
      ASSERT_TRUE(read.isWaiting());
      input = platform::ForegroundInputHold::hold();
      read.release(kNotMain);
    } else {
      test.targetWork.mainWindowReader->replies.answerNext(kNotMain);
      input = platform::ForegroundInputHold::hold();
      test.interact(Interaction::becameKey{});
      EXPECT_TRUE(test.targetWork.mainWindowReader->reads.empty());
    }
    test.poll();
    EXPECT_TRUE(test.targetWork.activator->requests.empty());
    EXPECT_EQ(test.presenter->replies.keyRequests.calls(), 0);
    EXPECT_TRUE(test.coordinator->hasTask(Task::activation));

    input.release();
    test.poll();
    EXPECT_EQ(test.targetWork.activator->requests.size(), 1u);
    EXPECT_EQ(test.presenter->replies.keyRequests.calls(), 1);
    EXPECT_FALSE(test.coordinator->hasTask(Task::activation));
  }
}

// The person turned to another window while the click's main-window read ran: the target is not brought
// over that window, nor the panel given the keyboard, which would take the keys typed there. The window
// active at the click still active, none active (the panel's keyboard may clear it) or the target itself:
// the target comes forward.
TEST_F(CompanionCoordinatorInteractionsTest, AClickBringsTheTargetForwardOnlyWhileThePersonStaysWhereTheyClicked) {
  constexpr std::uint32_t kActiveAtClick = 7001;
  struct Case {
    std::string name;
    std::optional<std::uint32_t> activeWhenRead;
    bool activates;
  };
  const std::vector<Case> cases{
      {"the same window active", kActiveAtClick, true},
      {"no window active", std::nullopt, true},
      {"the target active", kTarget.windowID, true},
      {"the person turned to another window", 7002, false},
  };
  for (const Case& turn : cases) {
    SCOPED_TRACE(turn.name);
    InteractingCompanion test;
    test.startVisible();
    test.target.activation->activate(kOtherProcess);
    test.poll();
    auto& reader = *test.targetWork.mainWindowReader;
    reader.activeWindow = kActiveAtClick;
    auto& read = reader.replies.holdNext();
    test.interact(Interaction::clicked{});
    ASSERT_TRUE(read.isWaiting());
    reader.activeWindow = turn.activeWhenRead;
    read.release(kNotMain);
    test.poll();
    EXPECT_EQ(test.targetWork.activator->requests.size(), turn.activates ? 1u : 0u);
    EXPECT_EQ(test.presenter->replies.keyRequests.calls(), turn.activates ? 1 : 0);
    EXPECT_EQ(test.lastFailure(), std::nullopt);
    EXPECT_FALSE(test.coordinator->hasTask(Task::activation));
  }
}

// A companion beside a window of ours (the home window after New Task there): answering a card in the
// panel while the person watches another application's window leaves that window in front.
TEST_F(CompanionCoordinatorInteractionsTest, AClickInThePanelOfATargetOfOurOwnBringsNothingForward) {
  for (const auto& interaction : {Interaction{Interaction::clicked{}}, Interaction{Interaction::becameKey{}}}) {
    InteractingCompanion test;
    test.targetWork.ownProcessID = kTarget.processID;
    test.startVisible();
    test.target.activation->activate(kOtherProcess);
    test.poll();
    test.targetWork.mainWindowReader->replies.answerNext(kNotMain);
    test.interact(interaction);
    test.poll();
    EXPECT_TRUE(test.targetWork.activator->requests.empty());
    EXPECT_EQ(test.lastFailure(), std::nullopt);
    EXPECT_FALSE(test.coordinator->hasTask(Task::activation));
  }
}

TEST_F(CompanionCoordinatorInteractionsTest, EachFailedStepOfAClickIsRecordedAndTheCompanionStaysOpen) {
  const CompanionTargetMainWindowReadingFailure readFailure =
      CompanionTargetMainWindowReadingFailure::mainWindowValueInvalid{5150};
  const CompanionTargetActivationFailure activatorFailure =
      CompanionTargetActivationFailure::applicationUnavailable{5150};
  const CompanionPresentationFailure presenterFailure = CompanionPresentationFailure::desktopInteractionPanelMissing{};
  struct Case {
    std::string name;
    std::function<void(InteractingCompanion&)> arrange;
    InteractionFailure expected;
  };
  const std::vector<Case> cases{
      {"the main window cannot be read",
       [&](InteractingCompanion& test) {
         test.targetWork.mainWindowReader->replies.answerNext(std::unexpected(readFailure));
       },
       InteractionFailure::targetMainWindowReading(readFailure)},
      {"the activator fails",
       [&](InteractingCompanion& test) {
         test.targetWork.mainWindowReader->replies.answerNext(kNotMain);
         test.targetWork.activator->replies.answerNext(std::unexpected(activatorFailure));
       },
       InteractionFailure::activation(activatorFailure)},
      {"the panel cannot be made key",
       [&](InteractingCompanion& test) {
         test.targetWork.mainWindowReader->replies.answerNext(kNotMain);
         test.presenter->replies.keyRequests.answerNext(std::unexpected(presenterFailure));
       },
       InteractionFailure::presentation(presenterFailure)},
  };
  for (const Case& failing : cases) {
    SCOPED_TRACE(failing.name);
    InteractingCompanion test;
    test.startVisible();
    failing.arrange(test);
    test.interact(Interaction::clicked{});
    EXPECT_EQ(test.lastFailure(), failing.expected);
    EXPECT_EQ(test.coordinator->lifecycle(), Lifecycle::running);
    EXPECT_FALSE(test.coordinator->hasTask(Task::activation));
  }
}

TEST_F(CompanionCoordinatorInteractionsTest, WhileAClickActivationRunsFurtherClicksAndExplicitActivationsWait) {
  startVisible();
  interact(Interaction::dragStartFailed{kDragStartFailure});
  auto& held = targetWork.mainWindowReader->replies.holdNext();
  interact(Interaction::clicked{});
  ASSERT_TRUE(held.isWaiting());
  interact(Interaction::clicked{});
  interact(Interaction::becameKey{});
  EXPECT_EQ(targetWork.mainWindowReader->reads.size(), 1u);
  EXPECT_EQ(lastFailure(), InteractionFailure::dragStart(kDragStartFailure)) << "not even the last failure changes";
  EXPECT_EQ(run(coordinator->activateTargetExplicitly()),
            std::unexpected(CompanionExplicitTargetActivationFailure::activationAlreadyInProgress()));

  held.release(MainWindow::main{});
  poll();
  EXPECT_FALSE(coordinator->hasTask(Task::activation));
  EXPECT_EQ(lastFailure(), std::nullopt);
}

// A drag begun while a click activation runs moves the panel at once; the target follows only once the
// activation succeeded, and a failed activation ends the drag.
TEST_F(CompanionCoordinatorInteractionsTest, ADragDuringAClickActivationMovesTheTargetOnlyAfterItSucceeds) {
  for (const bool activationSucceeds : {true, false}) {
    SCOPED_TRACE(activationSucceeds ? "the activation succeeds" : "the main window cannot be read");
    InteractingCompanion test;
    test.startVisible();
    auto& held = test.targetWork.mainWindowReader->replies.holdNext();
    test.interact(Interaction::clicked{});
    ASSERT_TRUE(held.isWaiting());
    test.interact(Interaction::dragBegan{test.presenter->applied.back().first.layout.frame});
    test.interact(Interaction::dragChanged{{30, 20}});
    ASSERT_TRUE(test.coordinator->dragAndSpaces().dragContext.has_value());
    EXPECT_TRUE(test.targetWork.zurirevi->operations.empty()) << "no target move while the activation runs";

    if (activationSucceeds) {
      held.release(MainWindow::main{});
    } else {
      held.release(std::unexpected(CompanionTargetMainWindowReadingFailure::frontmostApplicationUnavailable{}));
    }
    test.poll();
    if (activationSucceeds) {
      ASSERT_EQ(test.targetWork.zurirevi->operations.size(), 1u);
      EXPECT_EQ(test.targetWork.zurirevi->operations.front().intent,
                CompanionTargetWindowGeometryIntent::moveWindowGroup);
      EXPECT_EQ(test.targetWork.zurirevi->operations.front().requestedFrame, testing::globalRect(230, 180, 800, 600));
    } else {
      EXPECT_TRUE(test.targetWork.zurirevi->operations.empty());
      EXPECT_FALSE(test.coordinator->dragAndSpaces().dragContext.has_value());
      EXPECT_EQ(test.lastFailure()->kind(), InteractionFailure::Case::targetMainWindowReading);
    }
  }
}

TEST_F(CompanionCoordinatorInteractionsTest, AMainWindowReaderThatNeverAnswersIsGivenUpAtItsDeadline) {
  startVisible();
  auto& held = targetWork.mainWindowReader->replies.holdNext();
  interact(Interaction::clicked{});
  advance(2s);
  EXPECT_TRUE(held.wasCancelled());
  ASSERT_TRUE(lastFailure().has_value());
  EXPECT_EQ(lastFailure()->kind(), InteractionFailure::Case::targetMainWindowReading);
  EXPECT_FALSE(coordinator->hasTask(Task::activation));
}

TEST_F(CompanionCoordinatorInteractionsTest, AClickActivationUnderWayWhenTheCompanionClosesLeavesNoRecord) {
  startVisible();
  auto& held = targetWork.mainWindowReader->replies.holdNext();
  interact(Interaction::clicked{});
  ASSERT_TRUE(run(coordinator->stop()).has_value());
  EXPECT_TRUE(held.wasCancelled());
  EXPECT_EQ(lastFailure(), std::nullopt);
  EXPECT_TRUE(targetWork.activator->requests.empty());
}

// Closed while the agent's foreground input holds the activation back: its end activates nothing.
TEST_F(CompanionCoordinatorInteractionsTest, AClickActivationWaitingForForegroundInputEndsWithTheCompanion) {
  startVisible();
  target.activation->activate(kOtherProcess);
  poll();
  auto input = platform::ForegroundInputHold::hold();
  interact(Interaction::clicked{});
  ASSERT_TRUE(coordinator->hasTask(Task::activation));
  ASSERT_TRUE(run(coordinator->stop()).has_value());
  input.release();
  poll();
  EXPECT_TRUE(targetWork.mainWindowReader->reads.empty());
  EXPECT_TRUE(targetWork.activator->requests.empty());
  EXPECT_EQ(presenter->replies.keyRequests.calls(), 0);
}

TEST_F(CompanionCoordinatorInteractionsTest, ACloseRequestGoesToTheOwnerOrIsRecordedWithoutOne) {
  startVisible();
  interact(Interaction::closeRequested{});
  EXPECT_EQ(lastFailure(), InteractionFailure::closeRequestHandlerMissing());
  EXPECT_EQ(coordinator->lifecycle(), Lifecycle::running);

  std::vector<CompanionActivationID> asked;
  coordinator->setCloseRequestHandler([&](const CompanionActivationID& activation) { asked.push_back(activation); });
  interact(Interaction::closeRequested{});
  EXPECT_EQ(asked, std::vector{context.activationID});
}

}  // namespace
}  // namespace wayfern::companion_interaction_tests
