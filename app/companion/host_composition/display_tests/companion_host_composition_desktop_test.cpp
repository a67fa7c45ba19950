// The host composition on a desktop of its own: hosts composed over the sources the application shares,
// for claims of the real activation registry, refused where a step cannot be taken, and started beside
// windows of the desktop target program and of mousepad, a Debian editor, each outcome read from the X
// server.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/host_composition/display_tests/host_composition_desktop_fixture.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/debian_editor.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern::companion_host_composition_tests {
namespace {

using foundation::testing::kWaitLimit;
using Lifecycle = CompanionActivationClaimLifecycle;

class HostCompositionTest : public HostCompositionDesktopTest {
 protected:
  static std::string nameOf(const Lifecycle& lifecycle) {
    return std::visit(CaseVisitor{[](const Lifecycle::reserved&) { return "reserved"; },
                                  [](const Lifecycle::active&) { return "active"; },
                                  [](const Lifecycle::terminating&) { return "terminating"; },
                                  [](const Lifecycle::cleanupReady&) { return "cleanupReady"; },
                                  [](const Lifecycle::cleanupFailed&) { return "cleanupFailed"; }},
                      lifecycle.value);
  }
  // The claim of `made` after the registry took it from reserved to `lifecycle`.
  CompanionActivationClaim claimIn(const CompanionModels& made, const std::string& lifecycle) {
    const CompanionActivationClaim reserved = reserve(made);
    const auto id = made.activationID;
    if (lifecycle != "reserved") {
      EXPECT_TRUE(run(activationRegistry.commitActive(id)));
    }
    if (lifecycle == "terminating" || lifecycle == "cleanupReady" || lifecycle == "cleanupFailed") {
      EXPECT_TRUE(run(activationRegistry.beginTermination(id, CompanionActivationTerminationReason::userClosed{})));
    }
    if (lifecycle == "cleanupReady") {
      EXPECT_TRUE(run(activationRegistry.markCleanupReady(id)));
    }
    if (lifecycle == "cleanupFailed") {
      EXPECT_TRUE(run(activationRegistry.recordCleanupFailure(id, {CompanionCleanupFailureKind::panelCleanup})));
    }
    auto claim = run(activationRegistry.claimForActivation(id));
    EXPECT_TRUE(claim);
    return claim.value_or(reserved);
  }

  // Nothing of a refused composition reached the page or the relay, and what it built is gone.
  void expectNothingKept(const CompanionModels& made) {
    EXPECT_EQ(made.page->calls.endReason, std::nullopt) << "the page was ended";
    EXPECT_TRUE(relay->calls.empty());
    EXPECT_TRUE(observationFactory->madeNoneThatLives()) << "a refused composition kept its controller";
  }
};

TEST_F(HostCompositionTest, AClaimNoLongerReservedComposesNothingAndAsksForNoController) {
  for (const std::string lifecycle : {"active", "terminating", "cleanupReady", "cleanupFailed"}) {
    SCOPED_TRACE(lifecycle);
    auto composer = composition();
    const auto made = models(unshownWindow());
    const auto claim = claimIn(made, lifecycle);
    ASSERT_EQ(nameOf(claim.lifecycle), lifecycle);
    const int requestsBefore = observationFactory->requests;

    const auto host = composer.composeHost(request(made, claim));

    ASSERT_FALSE(host);
    EXPECT_EQ(host.error(), Failure::claimNotReserved(claim.lifecycle));
    EXPECT_EQ(observationFactory->requests, requestsBefore) << "a controller was asked for";
    expectNothingKept(made);
  }
}

TEST_F(HostCompositionTest, AnUnusableFrameToleranceIsTheOperatorsConfigurationFailure) {
  for (const double tolerance : {-1.0, std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(tolerance);
    auto composer = composition(tolerance);
    const auto made = models(unshownWindow());

    const auto host = composer.composeHost(request(made, reserve(made)));

    ASSERT_FALSE(host);
    ASSERT_EQ(host.error().kind(), Failure::Case::targetZurireviConfiguration);
    const auto& configuration =
        std::get<MacOSCompanionTargetWindowZurireviConfigurationFailure>(host.error().payload());
    const auto* invalid = std::get_if<MacOSCompanionTargetWindowZurireviConfigurationFailure::frameToleranceInvalid>(
        &configuration.value);
    ASSERT_NE(invalid, nullptr);
    if (std::isnan(tolerance)) {
      EXPECT_TRUE(std::isnan(invalid->tolerance));
    } else {
      EXPECT_EQ(invalid->tolerance, tolerance);
    }
    expectNothingKept(made);
  }
}

TEST_F(HostCompositionTest, AZeroFrameToleranceOfEitherSignComposesAnInactiveHost) {
  for (const double tolerance : {0.0, -0.0}) {
    SCOPED_TRACE(tolerance);
    auto composer = composition(tolerance);
    const auto made = models(unshownWindow());
    const auto claim = reserve(made);

    const auto host = composer.composeHost(request(made, claim));

    ASSERT_TRUE(host) << host.error().code();
    EXPECT_EQ((*host)->lifecycle(), CompanionHostLifecycle::inactive);
    EXPECT_EQ((*host)->claimIdentity(), claim);
    EXPECT_EQ((*host)->coordinator()->lifecycle(), CompanionPresentationCoordinatorLifecycle::inactive);
    EXPECT_EQ((*host)->coordinator()->activationContext(),
              (CompanionActivationContext{made.activationID, made.surfaceID, made.window}));
    EXPECT_EQ((*host)->conversation(), made.conversation);
    EXPECT_EQ(made.page->calls.endReason, std::nullopt) << "the page was ended";
    EXPECT_TRUE(relay->calls.empty());
  }
}

TEST_F(HostCompositionTest, AWindowTheFactoryRefusesIsTheObservationFailure) {
  const WindowObservationControllerCreationFailure refusal =
      WindowObservationControllerCreationFailure::sourceConfiguration{
          WindowEvidenceSource::windowServer,
          WindowObservationSourceConfigurationFailure::nonPositiveSamplingInterval{std::chrono::nanoseconds(0)}};
  observationFactory->refusal = refusal;
  auto composer = composition();
  const auto made = models(unshownWindow());

  const auto host = composer.composeHost(request(made, reserve(made)));

  ASSERT_FALSE(host);
  EXPECT_EQ(host.error(), Failure::observationController(refusal));
  expectNothingKept(made);
}

TEST_F(HostCompositionTest, AConversationThatDoesNotServeTheClaimIsTheHostsConfigurationFailure) {
  const ThreadID shown = binding_samples::thread("thr_shown");
  struct Case {
    const char* name;
    // The models the request carries, given those the claim was reserved for.
    std::function<CompanionModels(const CompanionModels& claimed)> carried;
    std::function<CompanionHostConfigurationFailure(const CompanionModels& claimed, const CompanionModels& carried)>
        expected;
  };
  const Case cases[] = {
      {"a conversation made for another activation", [&](const CompanionModels&) { return models(unshownWindow()); },
       [](const CompanionModels& claimed, const CompanionModels& carried) {
         return CompanionHostConfigurationFailure::conversationActivationMismatch(claimed.activationID,
                                                                                  carried.activationID);
       }},
      {"a page showing a thread the unbound claim does not hold",
       [&](const CompanionModels& claimed) {
         CompanionModels carried = models(unshownWindow(), shown);
         carried.activationID = claimed.activationID;
         carried.conversation = CompanionConversationWebHost::make(claimed.activationID, carried.page);
         return carried;
       },
       [&](const CompanionModels&, const CompanionModels&) {
         return CompanionHostConfigurationFailure::conversationThreadMismatch(std::nullopt, shown);
       }},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto composer = composition();
    const auto claimed = models(unshownWindow());
    const auto claim = reserve(claimed);
    const auto carried = testCase.carried(claimed);

    const auto host = composer.composeHost(request(carried, claim));

    ASSERT_FALSE(host);
    EXPECT_EQ(host.error(), Failure::hostConfiguration(testCase.expected(claimed, carried)));
    expectNothingKept(carried);
  }
}

// The presenter reports to the coordinator through a weak reference and the views are owned by the
// presenter: once the host goes, its coordinator, presenter and views go with it.
TEST_F(HostCompositionTest, ReleasingAHostReleasesItsCoordinatorAndItsPanelViews) {
  auto composer = composition();
  auto made = models(unshownWindow());
  auto host = composer.composeHost(request(made, reserve(made)));
  ASSERT_TRUE(host) << host.error().code();
  const std::weak_ptr<CompanionPresentationCoordinator> released = (*host)->coordinator();
  const std::weak_ptr<CompanionHeaderModel> header = made.header;
  const std::weak_ptr<CompanionConversationWebHost> conversation = made.conversation;
  made = CompanionModels{};

  host->reset();
  pumpFor(50ms);

  EXPECT_TRUE(released.expired()) << "something keeps the coordinator alive";
  EXPECT_TRUE(header.expired()) << "the header view outlived its presenter";
  EXPECT_TRUE(conversation.expired()) << "the conversation's view outlived its presenter";
}

TEST_F(HostCompositionTest, TwoCompanionsShareTheSourcesButEachHasItsOwnGatePresenterAndCoordinator) {
  auto composer = composition();
  const auto left = models(openTargetWindow("left", 40, 60, 420, 400));
  const auto right = models(openTargetWindow("right", 40, 560, 420, 380));

  const auto first = composeAndStart(composer, left);
  const auto second = composeAndStart(composer, right);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(runUntil([&] { return shownPanels().size() == 2; }, kWaitLimit)) << "not both panels were shown";

  EXPECT_NE(first->coordinator(), second->coordinator());
  EXPECT_EQ(focusedWindows->subscribedProcesses,
            (std::vector<std::int32_t>{left.window.processID, right.window.processID}))
      << "each coordinator subscribes to the one focused-window source";
  EXPECT_EQ(pointer->subscriptions, 2) << "each coordinator subscribes to the one pointer source";
  EXPECT_EQ(first->coordinator()->executionScope().surfaceID, left.surfaceID);
  EXPECT_EQ(second->coordinator()->executionScope().surfaceID, right.surfaceID);

  // The first companion's close revokes its own gate and removes its own panel only.
  const auto panels = shownPanels();
  ASSERT_TRUE(run(first->stop()));
  EXPECT_TRUE(runUntil([&] { return shownPanels().size() == 1; }, kWaitLimit));
  pumpFor(300ms);
  ASSERT_EQ(shownPanels().size(), 1u);
  EXPECT_NE(std::find(panels.begin(), panels.end(), shownPanels().front()), panels.end());
  EXPECT_EQ(second->lifecycle(), CompanionHostLifecycle::active);
  EXPECT_EQ(second->coordinator()->lifecycle(), CompanionPresentationCoordinatorLifecycle::running);
  EXPECT_EQ(left.page->calls.endReason, "host-user-close-succeeded");
  EXPECT_EQ(right.page->calls.endReason, std::nullopt);
}

TEST_F(HostCompositionTest, OnlyASourceNamingThisActivationAndWindowIsRegisteredForBrowserPreparation) {
  const WindowIdentity window = openTargetWindow("browser", 60, 80, 520, 460);
  struct Case {
    const char* name;
    std::function<AgentSubmissionSourceSnapshot(const CompanionModels&)> submitted;
    bool registered;
  };
  const auto source = [](CompanionActivationID activation, WindowIdentity at) {
    return AgentSubmissionSourceSnapshot::companion({activation, at, "Web browser", "com.google.Chrome"});
  };
  const Case cases[] = {
      {"this activation and window",
       [&](const CompanionModels& made) { return source(made.activationID, made.window); }, true},
      {"another activation's companion",
       [&](const CompanionModels& made) {
         return source(CompanionActivationID{foundation::Uuid::random()}, made.window);
       },
       false},
      {"this activation on another window",
       [&](const CompanionModels& made) {
         return source(made.activationID, {made.window.windowID + 1, made.window.processID});
       },
       false},
      {"no companion", [](const CompanionModels&) { return AgentSubmissionSourceSnapshot::none(); }, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    relay->calls.clear();
    auto composer = composition();
    const auto made = models(window);
    made.page->script.submissionSource = testCase.submitted(made);
    const std::string activation = made.activationID.rawValue.lowercaseText();

    const auto host = composeAndStart(composer, made);
    ASSERT_TRUE(host);
    ASSERT_TRUE(run(host->stop()));

    if (testCase.registered) {
      EXPECT_EQ(relay->calls, (std::vector<std::string>{"register:" + activation, "cancel:" + activation}));
    } else {
      EXPECT_EQ(relay->calls, (std::vector<std::string>{"cancel:" + activation}));
    }
    EXPECT_TRUE(runUntil([&] { return shownPanels().empty(); }, kWaitLimit));
    endClaim(made);
  }
}

// mousepad, an application we did not write: its companion's panel is shown beside its window, and the
// user's close takes it away and ends the page.
TEST_F(HostCompositionTest, ADebianEditorsWindowGetsItsPanelBesideIt) {
  wayfern::testing::DebianEditor editor;
  ASSERT_NO_FATAL_FAILURE(editor.start(suite_));
  const auto processID = server().cardinals(editor.window(), "_NET_WM_PID");
  ASSERT_EQ(processID.size(), 1u);
  auto composer = composition();
  const auto made = models({editor.window(), std::int32_t(processID[0])});

  const auto host = composeAndStart(composer, made);
  ASSERT_TRUE(host);
  ASSERT_TRUE(runUntil([&] { return shownPanels().size() == 1; }, kWaitLimit)) << "the panel was never shown";

  // Once room is made: the panel's body (inside its left shadow margin of 16) starts at the window's right
  // edge, its top within the window's height.
  std::optional<ScreenFrame> window;
  std::optional<ScreenFrame> panel;
  EXPECT_TRUE(runUntil(
      [&] {
        window = outerFrame(editor.window());
        const auto shown = shownPanels();
        panel = shown.empty() ? std::nullopt : server().frameOf(shown.front());
        return window && panel && std::abs(panel->x + 16 - (window->x + window->width)) <= 1;
      },
      10s))
      << "window " << window.value_or(ScreenFrame{}) << ", panel " << panel.value_or(ScreenFrame{});
  ASSERT_TRUE(window && panel);
  EXPECT_LT(panel->y, window->y + window->height);
  EXPECT_GT(panel->y + panel->height, window->y);
  if (const char* shot = std::getenv("CT_COMPANION_COMPOSITION_SCREENSHOT")) {
    (void)wayfern::testing::runOnDesktop(
        *suite_.session, "/bin/sh",
        {"-c", std::string("xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > ") + shot});
  }

  ASSERT_TRUE(run(host->stop()));
  EXPECT_TRUE(runUntil([&] { return shownPanels().empty(); }, kWaitLimit)) << "the panel stayed";
  EXPECT_EQ(made.page->calls.endReason, "host-user-close-succeeded");
}

// The operator the composition makes reads the topology on the main context and acts under the
// companion's gate: mousepad's window against the screen's right edge is shrunk for the panel and gets
// its width back when the companion closes, even before the shrink was seen in a snapshot.
TEST_F(HostCompositionTest, ADebianEditorsWindowWithoutRoomIsShrunkAndGetsItsWidthBack) {
  wayfern::testing::DebianEditor editor;
  ASSERT_NO_FATAL_FAILURE(editor.start(suite_));
  const auto processID = server().cardinals(editor.window(), "_NET_WM_PID");
  ASSERT_EQ(processID.size(), 1u);
  const int screenWidth = this->screenWidth();
  ASSERT_TRUE(wayfern::testing::runOnDesktop(
      *suite_.session, "/usr/bin/xdotool",
      {"windowmove", "--sync", std::to_string(editor.window()), std::to_string(screenWidth - 700), "200"}));
  ASSERT_TRUE(
      runUntil([&] { return outerFrame(editor.window()) && outerFrame(editor.window())->x >= screenWidth - 720; }));
  pumpFor(300ms);
  const ScreenFrame before = *outerFrame(editor.window());
  auto composer = composition();
  const auto made = models({editor.window(), std::int32_t(processID[0])});

  const auto host = composeAndStart(composer, made);
  ASSERT_TRUE(host);

  // mousepad keeps a minimum width above the one asked for: the operator reports where the window went,
  // and the companion waits for the window's next snapshot to show it. Closed meanwhile, it gives the room back.
  ASSERT_TRUE(runUntil([&] { return host->coordinator()->roomMaking().pendingGeometryObservation.has_value(); }, kWaitLimit))
      << "the shrink was not reported elsewhere: " << *outerFrame(editor.window());
  EXPECT_LT(outerFrame(editor.window())->width, before.width - 1);
  const auto closed = run(host->stop());
  ASSERT_TRUE(closed) << closed.error().code();
  EXPECT_TRUE(std::holds_alternative<CompanionCloseGeometryOutcome::restored>(closed->value))
      << "outcome " << closed->value.index();
  EXPECT_TRUE(runUntil([&] { return std::abs(outerFrame(editor.window())->width - before.width) <= 1; }, kWaitLimit))
      << "width not given back: " << *outerFrame(editor.window()) << ", was " << before;
}

}  // namespace
}  // namespace wayfern::companion_host_composition_tests
