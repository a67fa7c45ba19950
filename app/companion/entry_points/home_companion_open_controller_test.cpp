// The home window's open action over the companion runtime's real services (binding store, registry,
// host collection, activation controller opening real hosts), the real selector over a scripted desktop,
// and a scripted recovery descriptor capture and request factory: what it opens or brings forward, what
// analytics hears of each outcome, and that one action runs at a time.
#include "app/companion/entry_points/home_companion_open_controller.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/companion/entry_points/home_companion_window_selector.hpp"
#include "app/companion/entry_points/testing/entry_points_world.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/scripted_standard_control_source.hpp"
#include "app/companion/presentation/activation_display/testing/scripted_activation_display_desktop.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {
namespace home_companion_open_controller_tests {

using companion_activation_display_testing::ScriptedActivationDisplayDesktop;
using companion_activation_display_testing::windowAt;
using companion_entry_points_testing::EntryPointsWorld;

constexpr WindowIdentity kWindow{4201, 5150};
constexpr std::int32_t kOwnProcess = 77;

struct HomeOpenWorld : EntryPointsWorld {
  HomeOpenWorld() { desktop->setWindows({windowAt(kWindow, {100, 100, 800, 500})}); }

  void settle() {
    ASSERT_TRUE(runUntil([&] { return !home->isRunningAction(); })) << "the action never ended";
  }
  bool activeOn(WindowIdentity window) {
    const auto claim = claimOn(window);
    return claim && std::holds_alternative<CompanionActivationClaimLifecycle::active>(claim->lifecycle.value);
  }
  // Each event as "<name> surface=<surface>[ reason=<reason>]".
  std::vector<std::string> events() const {
    std::vector<std::string> lines;
    for (const auto& event : analytics->callsOf<wayfern::testing::LoggedEvent>()) {
      std::string line = event.name;
      for (const auto* name : {"surface", "reason"}) {
        const auto value = event.parameters.find(name);
        if (value != event.parameters.end() && value->second.ifString()) {
          line += std::string(" ") + name + "=" + *value->second.ifString();
        }
      }
      lines.push_back(line);
    }
    return lines;
  }

  wayfern::testing::ScopedRecordingClient analytics;
  std::shared_ptr<ScriptedActivationDisplayDesktop> desktop = std::make_shared<ScriptedActivationDisplayDesktop>();
  std::shared_ptr<wayfern::testing::ScriptedStandardControlSource> controls =
      std::make_shared<wayfern::testing::ScriptedStandardControlSource>();
  std::shared_ptr<HomeCompanionOpenController> home = HomeCompanionOpenController::make(
      io.get_executor(),
      std::make_shared<HomeCompanionWindowSelector>(desktop, desktop, controls,
                                                    HomeCompanionWindowBasicEligibilityPolicy{kOwnProcess, 320}),
      services());
};

class HomeCompanionOpenControllerTest : public ::testing::Test, public HomeOpenWorld {};

TEST_F(HomeCompanionOpenControllerTest, OpensACompanionForTheChosenWindowActivatingItsTargetFirst) {
  int settled = 0;
  home->openCompanion([&](std::optional<HomeCompanionOpenRefusal> refusal) {
    EXPECT_EQ(refusal, std::nullopt);
    ++settled;
  });
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(settled, 1);
  EXPECT_TRUE(activeOn(kWindow)) << (home->lastOutcome() && !*home->lastOutcome() ? home->lastOutcome()->error().code()
                                                                                  : "no failure");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].policy, CompanionInitialTargetActivationPolicy::activateBeforePresentation);
  EXPECT_EQ(made[0].target.windowInstance.identity, kWindow);
  EXPECT_EQ(made[0].target.windowInstance.captureScopeID, captureScopeID);
  EXPECT_EQ(events(), (std::vector<std::string>{"companion_open_succeeded surface=home"}));
}

TEST_F(HomeCompanionOpenControllerTest, AnActiveCompanionOfTheWindowIsBroughtForwardNotOpenedAgain) {
  home->openCompanion();
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_TRUE(activeOn(kWindow));
  showPanelOf(0);
  analytics->clear();
  // The first presentation activated the target already (the home open's policy).
  const auto activations = targetWork.activator->requests.size();

  home->openCompanion();
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(made.size(), 1u) << "no second companion";
  EXPECT_EQ(targetWork.activator->requests.size(), activations + 1) << "the target was not brought forward";
  EXPECT_EQ(events(), (std::vector<std::string>{"companion_open_succeeded surface=home"}));
}

TEST_F(HomeCompanionOpenControllerTest, AnOpenWhileOneRunsIsReportedBlockedAndStartsNothing) {
  capture.holdNext();
  home->openCompanion();
  ASSERT_TRUE(runUntil([&] { return capture.isHolding(); }));
  home->openCompanion();
  EXPECT_EQ(events(), (std::vector<std::string>{"companion_open_blocked surface=home reason=in_flight"}));

  capture.release();
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(capture.captured.size(), 1u);
  EXPECT_EQ(made.size(), 1u);
  EXPECT_EQ(events(), (std::vector<std::string>{"companion_open_blocked surface=home reason=in_flight",
                                                "companion_open_succeeded surface=home"}));
}

TEST_F(HomeCompanionOpenControllerTest, EachFailureIsReportedOnceWithTheStageItFailedAtAndWhyNoneShowed) {
  const CompanionActivationID reservedID{foundation::Uuid::random()};
  using Refusal = HomeCompanionOpenRefusal;
  struct Case {
    std::string name;
    std::function<void(HomeOpenWorld&)> arrange;
    std::string reason;
    Refusal refusal{Refusal::Reason::openingFailed};
  };
  using Outcome = WindowStandardControlClassificationOutcome;
  const auto hidden = [] {
    auto window = windowAt({11, 6000}, {100, 100, 800, 500});
    window.isOnScreen = false;
    return window;
  };
  const Case cases[] = {
      {"only this application's windows are on screen",
       [](auto& world) {
         world.desktop->setWindows({windowAt({10, kOwnProcess}, {100, 100, 800, 500})});
       },
       "target_selection", {Refusal::Reason::noWindowBeside}},
      {"no window is on screen", [](auto& world) { world.desktop->setWindows({}); }, "target_selection",
       {Refusal::Reason::noWindowBeside}},
      {"another application's windows are hidden, or no top-level window",
       [&](auto& world) {
         world.desktop->setWindows({hidden(), windowAt(kWindow, {100, 100, 800, 500})});
         world.controls->setOutcome(kWindow, Outcome::notAccessibilityTopLevelWindow{});
       },
       "target_selection", {Refusal::Reason::noWindowBeside}},
      // The window manager's own 1 x 1 window, which bypasses it as a menu does.
      {"another application's only window is a narrow one above the ordinary windows",
       [&](auto& world) {
         auto popup = windowAt(kWindow, {0, 0, 1, 1});
         popup.layer = platform::kPopUpMenuWindowLevel;
         world.desktop->setWindows({popup});
       },
       "target_selection", {Refusal::Reason::noWindowBeside}},
      // Behind this application's window and a hidden one: the window the person means says why.
      {"the one shown window of another application is narrower than the minimum",
       [&](auto& world) {
         world.desktop->setWindows({windowAt({10, kOwnProcess}, {100, 100, 800, 500}), hidden(),
                                    windowAt(kWindow, {100, 100, 319, 500})});
       },
       "target_selection", {Refusal::Reason::windowTooNarrow, 320}},
      {"it lies outside the displays",
       [](auto& world) { world.desktop->setWindows({windowAt(kWindow, {20000, 20000, 800, 500})}); },
       "target_selection", {Refusal::Reason::windowOutsideDisplays}},
      {"it has no standard controls",
       [](auto& world) { world.controls->setOutcome(kWindow, Outcome::controls{}); }, "target_selection",
       {Refusal::Reason::windowWithoutControls}},
      {"its controls cannot be read",
       [](auto& world) {
         world.controls->setOutcome(kWindow, Outcome::unavailable{AccessibilityObservationFailure::targetElementMissing{kWindow}});
       },
       "target_selection", {Refusal::Reason::windowUnreadable}},
      {"the frontmost of two such windows names its reason",
       [](auto& world) {
         const WindowIdentity behind{4202, 5151};
         world.desktop->setWindows({windowAt(kWindow, {100, 100, 800, 500}), windowAt(behind, {100, 100, 200, 500})});
         world.controls->setOutcome(kWindow, Outcome::controls{});
       },
       "target_selection", {Refusal::Reason::windowWithoutControls}},
      {"the window's claim is reserved by another opening",
       [&](auto& world) {
         const CompanionActivationReservation reservation{CompanionThreadAssociation::unbound{}, reservedID, kWindow,
                                                          SurfaceID::random()};
         ASSERT_TRUE(world.run(world.registry.reserve(reservation)));
       },
       "claim_lifecycle"},
      {"the window's descriptor cannot be captured",
       [](auto& world) {
         world.capture.failure = MacOSCompanionRecoveryDescriptorProviderFailure::applicationMissing{kWindow};
       },
       "descriptor"},
      {"the factory refuses the request",
       [](auto& world) {
         world.requestFailure = CompanionActivationRequestFactoryFailure::historyScope(
             ConversationHistoryApplicationIdentifierFailure::empty);
       },
       "request_factory"},
      {"the activation is refused once shutdown began",
       [](auto& world) { world.controller->beginApplicationShutdown(); }, "activation"},
      {"the active companion's panel is not shown, so its target cannot be brought forward",
       [](auto& world) {
         world.home->openCompanion();
         world.settle();
         world.analytics->clear();
       },
       "target_activation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto world = std::make_unique<HomeOpenWorld>();
    c.arrange(*world);
    std::vector<std::optional<Refusal>> settled;
    world->home->openCompanion([&](std::optional<Refusal> refusal) { settled.push_back(refusal); });
    ASSERT_NO_FATAL_FAILURE(world->settle());
    EXPECT_EQ(world->events(), (std::vector<std::string>{"companion_open_failed surface=home reason=" + c.reason}));
    EXPECT_EQ(settled, (std::vector<std::optional<Refusal>>{c.refusal}));
  }
}

}  // namespace home_companion_open_controller_tests
}  // namespace wayfern
