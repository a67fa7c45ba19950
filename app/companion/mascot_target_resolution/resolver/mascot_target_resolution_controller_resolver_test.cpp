// The controller over a real resolver on the simulated desktop: what the presentation sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolution_controller.hpp"
#include "app/companion/mascot_target_resolution/resolver/testing/mascot_resolution_state_reader.hpp"
#include "app/companion/mascot_target_resolution/resolver/testing/mascot_resolver_world.hpp"

namespace wayfern::controller_resolver_test {
namespace {

using namespace testing;
using Names = std::vector<std::string>;

class MascotResolutionOverResolverTest : public MascotResolverWorld {
 protected:
  void TearDown() override {
    states.reset();
    if (controller) controller->stop();
    controller.reset();
    MascotResolverWorld::TearDown();
  }

  void startController() {
    makeResolver();
    controller = MascotTargetResolutionController::make(io.get_executor(), resolver);
    auto stream = controller->start();
    ASSERT_TRUE(stream);
    states.emplace(io.get_executor(), std::move(*stream));
    settle();
  }

  std::shared_ptr<MascotTargetResolutionController> controller;
  std::optional<MascotResolutionStateReader> states;
};

TEST_F(MascotResolutionOverResolverTest, TheFrontmostWindowIsResolvedAndFollowedAcrossActivations) {
  startController();
  EXPECT_EQ(states->phases(), (Names{"evaluating", "resolved"}));
  addWindow(kBrowserWindow.windowID, kBrowser, {300, 200, 900, 700});
  desktop->activateApplication(kBrowser);
  settle();
  EXPECT_EQ(states->phases(), (Names{"evaluating", "resolved", "evaluating", "resolved"}));
  const auto& resolved = std::get<MascotTargetResolutionState::resolved>(controller->state().value);
  EXPECT_EQ(resolved.target.identity, kBrowserWindow);
}

TEST_F(MascotResolutionOverResolverTest, AConsumerThatLeavesStopsTheResolverAndItsWorkInFlight) {
  startController();
  // An activation whose evaluation is still reading the order when the consumer goes.
  delayedOrder.setLatency(std::chrono::milliseconds(20));
  addWindow(kBrowserWindow.windowID, kBrowser, {300, 200, 900, 700});
  desktop->activateApplication(kBrowser);
  settle();
  const auto published = states->states().size();
  states->cancel();
  settle();
  EXPECT_EQ(controller->lifecycle(), MascotTargetResolutionControllerLifecycle::finished);
  EXPECT_EQ(resolver->state(), MascotTargetResolver::State::finished);
  // The reading answers late, and the monitor would have ticked: nothing follows.
  advance(std::chrono::milliseconds(200));
  EXPECT_EQ(states->states().size(), published);
  EXPECT_EQ(focus->subscribedProcesses(), std::vector<std::int32_t>{kEditor}) << "the late evaluation connected";
}

TEST_F(MascotResolutionOverResolverTest, AFocusIncidentReachesTheControllerWithoutAState) {
  startController();
  focus->send(FocusedWindowDiscoveryEvent::sourceFailed{FocusedWindowDiscoveryFailure::invalidProcessID{kEditor}});
  settle();
  ASSERT_TRUE(controller->latestFocusedWindowSourceIncident());
  EXPECT_EQ(controller->latestFocusedWindowSourceIncident()->processID, kEditor);
  EXPECT_EQ(states->phases(), (Names{"evaluating", "resolved"}));
}

}  // namespace
}  // namespace wayfern::controller_resolver_test
