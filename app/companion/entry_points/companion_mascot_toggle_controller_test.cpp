// The mascot toggle over the companion runtime's real services (binding store, registry, host
// collection, activation controller opening and closing real hosts), with a scripted mascot, recovery
// descriptor capture and request factory: what each entry point opens, closes or asks of an open
// companion, one action at a time, and the failures it drops.
#include "app/companion/entry_points/companion_mascot_toggle_controller.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/companion/entry_points/testing/entry_points_world.hpp"
#include "app/companion/entry_points/testing/scripted_mascot_target.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"

namespace wayfern {
namespace companion_mascot_toggle_controller_tests {

using companion_entry_points_testing::EntryPointsWorld;
using companion_entry_points_testing::ScriptedMascotTarget;
using ToggleFailure = CompanionMascotToggleFailure;
using CaptureState = CompanionMascotToggleController::MenuBarSourceCapture::State;
using NewTask = CompanionConversationNewTaskRequestOutcome;

constexpr WindowIdentity kWindow{4201, 5150};

struct ToggleWorld : EntryPointsWorld {
  ToggleWorld() { mascot->standOn(kWindow); }

  // Until the action has ended.
  void settle() {
    ASSERT_TRUE(runUntil([&] { return !toggle->isRunningAction(); })) << "the action never ended";
  }
  std::optional<CompanionActivationID> activeCompanion() {
    const auto claim = claimOn(kWindow);
    if (!claim || !std::holds_alternative<CompanionActivationClaimLifecycle::active>(claim->lifecycle.value)) {
      return std::nullopt;
    }
    return claim->activationID;
  }
  // The close runs in a task of the activation controller, which the toggle does not wait for.
  bool closedEventually() {
    return runUntil([&] { return !claimOn(kWindow); });
  }

  wayfern::testing::ScopedRecordingClient analytics;
  std::shared_ptr<ScriptedMascotTarget> mascot = std::make_shared<ScriptedMascotTarget>();
  std::shared_ptr<CompanionMascotToggleController> toggle =
      CompanionMascotToggleController::make(io.get_executor(), clock, mascot, services());
};

class CompanionMascotToggleControllerTest : public ::testing::Test, public ToggleWorld {};

TEST_F(CompanionMascotToggleControllerTest, OpensWhenNoneIsActiveClosesWhenOneIsAndOpensANewOneAfter) {
  toggle->toggleFromMascot();
  ASSERT_NO_FATAL_FAILURE(settle());
  const auto first = activeCompanion();
  ASSERT_TRUE(first) << (toggle->lastFailure() ? toggle->lastFailure()->code() : "no failure");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].activationID, *first);
  EXPECT_EQ(made[0].policy, CompanionInitialTargetActivationPolicy::preserveCurrentActivity);
  EXPECT_EQ(made[0].threadID, std::nullopt) << "the window has no binding: a new conversation";
  EXPECT_EQ(made[0].target.windowInstance.identity, kWindow);
  EXPECT_EQ(made[0].target.windowInstance.observationID, mascot->observationID());
  EXPECT_EQ(made[0].target.windowInstance.captureScopeID, captureScopeID);
  EXPECT_EQ(made[0].target.applicationDisplayName, "Editor");

  toggle->toggleFromMascot();
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_TRUE(closedEventually()) << "the active companion was not closed";
  EXPECT_EQ(made[0].endings(), (std::vector<std::string>{"host-user-close-succeeded"}));
  EXPECT_EQ(made.size(), 1u) << "a close opened nothing";

  toggle->toggleFromMascot();
  ASSERT_NO_FATAL_FAILURE(settle());
  const auto second = activeCompanion();
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);
  EXPECT_TRUE(analytics->callsOf<wayfern::testing::LoggedEvent>().empty()) << "the toggle reports nothing";
}

TEST_F(CompanionMascotToggleControllerTest, ARequestWhileAnActionRunsIsIgnoredAndTheMenuOpenedMeanwhileHasNoTarget) {
  capture.holdNext();
  toggle->toggleFromMascot();
  ASSERT_TRUE(runUntil([&] { return capture.isHolding(); }));
  ASSERT_TRUE(toggle->isRunningAction());

  toggle->toggleFromMascot();
  toggle->startNewTask();
  toggle->captureMenuBarSource();
  EXPECT_TRUE(std::holds_alternative<CaptureState::Unavailable>(toggle->menuBarSourceCapture().state));
  bool opened = false;
  toggle->toggleCompanion([&] { opened = true; });
  EXPECT_TRUE(std::holds_alternative<CaptureState::Unavailable>(toggle->menuBarSourceCapture().state))
      << "a refused request leaves the capture as it is";

  capture.release();
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_TRUE(activeCompanion());
  EXPECT_EQ(capture.captured.size(), 1u) << "only the first click opened";
  EXPECT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].switching->newTasks, 0);
  EXPECT_FALSE(opened);

  // The menu's toggle after the action: its capture was unavailable, so it does nothing and resets it.
  toggle->toggleCompanion([&] { opened = true; });
  EXPECT_TRUE(std::holds_alternative<CaptureState::NotPrepared>(toggle->menuBarSourceCapture().state));
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_TRUE(activeCompanion()) << "the companion stayed open";
}

TEST_F(CompanionMascotToggleControllerTest, ANewTaskOpensACompanionAndAsksItForAFreshConversationOrOnlyAsksAnOpenOne) {
  toggle->startNewTask();
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_TRUE(activeCompanion());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].switching->newTasks, 1);

  toggle->startNewTask();
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(made.size(), 1u) << "an open companion only starts a fresh conversation";
  EXPECT_EQ(made[0].switching->newTasks, 2);
  EXPECT_FALSE(toggle->lastFailure());

  // A busy switch controller refuses: the failure is dropped, the companion stays.
  made[0].switching->answer = NewTask::blocked;
  toggle->startNewTask();
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(toggle->lastFailure(), ToggleFailure::conversationNewTaskBlocked(*activeCompanion()));

  // Already unbound counts as done.
  made[0].switching->answer = NewTask::alreadyUnbound;
  toggle->startNewTask();
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_FALSE(toggle->lastFailure());
}

TEST_F(CompanionMascotToggleControllerTest, TheMenuTogglesTheCapturedTargetAndRunsItsCompletionOnlyAfterAnOpen) {
  // The menu opens on the window; the mascot moves on before the item is chosen.
  toggle->captureMenuBarSource();
  ASSERT_TRUE(std::holds_alternative<CaptureState::Available>(toggle->menuBarSourceCapture().state));
  mascot->standOn({4300, 5150});
  int completions = 0;
  toggle->toggleCompanion([&] { ++completions; });
  EXPECT_TRUE(std::holds_alternative<CaptureState::NotPrepared>(toggle->menuBarSourceCapture().state));
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_TRUE(activeCompanion()) << "the captured window, not the mascot's new one, got the companion";
  EXPECT_EQ(completions, 1);

  // Nothing prepared: the mascot is asked now, and the toggle closes; the completion does not run.
  mascot->standOn(kWindow);
  toggle->toggleCompanion([&] { ++completions; });
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_TRUE(closedEventually());
  EXPECT_EQ(completions, 1);

  // The menu opened while the mascot had no target: neither item acts.
  mascot->standNowhere();
  toggle->captureMenuBarSource();
  EXPECT_TRUE(std::holds_alternative<CaptureState::Unavailable>(toggle->menuBarSourceCapture().state));
  mascot->standOn(kWindow);
  toggle->startNewTaskFromMenuBar();
  EXPECT_FALSE(toggle->isRunningAction());
  EXPECT_EQ(made.size(), 1u);
}

// A click or New Task just as the person activated a window: the mascot has left the last window and
// not reached this one yet.
TEST_F(CompanionMascotToggleControllerTest, AnActionWhileTheMascotMovesOpensBesideTheWindowItReaches) {
  for (const bool newTask : {false, true}) {
    SCOPED_TRACE(newTask ? "new task" : "toggle");
    auto test = std::make_unique<ToggleWorld>();
    test->mascot->standNowhere();
    if (newTask) {
      test->toggle->startNewTask();
    } else {
      test->toggle->toggleFromMascot();
    }
    ASSERT_TRUE(test->runUntil([&] { return test->mascot->observerCount() == 1; })) << "the action did not wait";
    test->advance(kMascotSettlingPatience / 2);
    test->mascot->standOn(kWindow);
    ASSERT_NO_FATAL_FAILURE(test->settle());
    EXPECT_EQ(test->toggle->lastFailure(), std::nullopt) << test->toggle->lastFailure()->code();
    EXPECT_TRUE(test->activeCompanion());
    EXPECT_EQ(test->mascot->observerCount(), 0u);
  }
}

TEST_F(CompanionMascotToggleControllerTest, AFailedActionEndsSilentlyAndChangesNothing) {
  const CompanionActivationID reservedID{foundation::Uuid::random()};
  struct Case {
    std::string name;
    std::function<void(ToggleWorld&)> arrange;
    ToggleFailure expected;
  };
  const auto descriptorFailure = MacOSCompanionRecoveryDescriptorProviderFailure::applicationMissing{kWindow};
  const auto factoryFailure =
      CompanionActivationRequestFactoryFailure::historyScope(ConversationHistoryApplicationIdentifierFailure::empty);
  const Case cases[] = {
      {"the mascot stands on no window", [](auto& test) { test.mascot->standNowhere(); },
       ToggleFailure::mascotTarget(MascotCompanionActivationSourceFailure::visibleDirectiveMissing{})},
      {"the window's descriptor cannot be captured", [&](auto& test) { test.capture.failure = descriptorFailure; },
       ToggleFailure::recoveryDescriptor(descriptorFailure)},
      {"the factory refuses the request", [&](auto& test) { test.requestFailure = factoryFailure; },
       ToggleFailure::requestFactory(factoryFailure)},
      {"another opening holds the window's claim reserved",
       [&](auto& test) {
         const CompanionActivationReservation reservation{CompanionThreadAssociation::unbound{}, reservedID, kWindow,
                                                          SurfaceID::random()};
         ASSERT_TRUE(test.run(test.registry.reserve(reservation)));
       },
       ToggleFailure::claimLifecycleNotToggleable(reservedID, CompanionActivationClaimLifecycle::reserved{})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto test = std::make_unique<ToggleWorld>();
    c.arrange(*test);
    test->toggle->toggleFromMascot();
    ASSERT_NO_FATAL_FAILURE(test->settle());
    EXPECT_EQ(test->toggle->lastFailure(), c.expected);
    EXPECT_FALSE(test->activeCompanion());
    EXPECT_TRUE(test->hosts.activationIDs().empty());
    EXPECT_TRUE(test->analytics->callsOf<wayfern::testing::LoggedEvent>().empty());
  }
}

TEST_F(CompanionMascotToggleControllerTest, ACloseDuringApplicationShutdownDoesNothing) {
  toggle->toggleFromMascot();
  ASSERT_NO_FATAL_FAILURE(settle());
  const auto open = activeCompanion();
  ASSERT_TRUE(open);

  controller->beginApplicationShutdown();
  toggle->toggleFromMascot();
  ASSERT_NO_FATAL_FAILURE(settle());
  advance(std::chrono::seconds(1));
  EXPECT_EQ(activeCompanion(), open) << "shutdown closes it, not the toggle";
  EXPECT_EQ(controller->inFlightOperationsOf(*open), 0);
  EXPECT_TRUE(made[0].endings().empty());
}

TEST_F(CompanionMascotToggleControllerTest, AnActionWhoseControllerIsGoneBeforeItRunsDoesNothing) {
  toggle->toggleFromMascot();
  toggle.reset();
  advance(std::chrono::seconds(1));
  EXPECT_EQ(mascot->readings, 0);
  EXPECT_TRUE(capture.captured.empty());
  EXPECT_FALSE(claimOn(kWindow));
}

}  // namespace companion_mascot_toggle_controller_tests
}  // namespace wayfern
