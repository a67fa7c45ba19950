#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver_composition.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "app/companion/mascot_target_resolution/resolver/testing/mascot_resolution_state_reader.hpp"
#include "app/companion/mascot_target_resolution/resolver/testing/mascot_resolver_world.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"

namespace wayfern::resolver_composition_test {
namespace {

using namespace testing;
using Phase = MascotTargetResolutionPhase;

// The application's pieces over the simulated desktop and accessibility, with the window order read
// through a counting source that every resolution shares.
class MascotTargetResolutionCompositionTest : public MascotResolverWorld {
 protected:
  MascotTargetResolutionDesktop desktopPieces() {
    return {io.get_executor(), clock, accessibility, blockingAccessibilityCallLanes(pool), *desktop, *desktop, desktop, desktop};
  }
  MascotTargetResolutionRecoveryContext recoveryContext(double edgeTolerance = 1.0) {
    return {std::shared_ptr<OnScreenWindowOrderingSource>(std::shared_ptr<void>(), &delayedOrder),
            {},
            kOwnProcess,
            0,
            kMinimumTargetWidth,
            topology,
            managedDisplays,
            edgeTolerance,
            owned};
  }

  // Starts the controller and waits for its first state.
  void startUntilFirstState(const std::shared_ptr<MascotTargetResolutionController>& controller) {
    auto stream = controller->start();
    ASSERT_TRUE(stream);
    states.emplace(io.get_executor(), std::move(*stream));
    ASSERT_TRUE(foundation::testing::runIoContextUntil(io, [this] { return !states->states().empty(); },
                                                       std::chrono::seconds(5)));
  }

  platform::SimulatedAccessibility accessibility{&clock, desktop.get()};
  // Its calls read the accessibility above: it goes first, once they have ended.
  foundation::BlockingExecutor pool{1};
  std::optional<MascotResolutionStateReader> states;
};

TEST_F(MascotTargetResolutionCompositionTest, EveryRecoveryGetsANewControllerOverTheSharedWindowOrder) {
  auto first = makeMascotTargetResolution(desktopPieces(), recoveryContext());
  auto second = makeMascotTargetResolution(desktopPieces(), recoveryContext());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->get(), second->get());
  EXPECT_EQ((*first)->lifecycle(), MascotTargetResolutionControllerLifecycle::idle) << "composition started it";

  startUntilFirstState(*first);
  EXPECT_EQ(states->states().front().phase(), Phase::evaluating);
  const auto readsOfFirst = delayedOrder.calls();
  EXPECT_GT(readsOfFirst, 0) << "the first resolution did not read the shared order";
  (*first)->stop();
  states.reset();
  io.poll();

  startUntilFirstState(*second);
  EXPECT_EQ(states->states().front().phase(), Phase::evaluating);
  ASSERT_TRUE(foundation::testing::runIoContextUntil(io, [&] { return delayedOrder.calls() > readsOfFirst; },
                                                     std::chrono::seconds(5)))
      << "the second resolution did not read the shared order";
  (*second)->stop();
  states.reset();
  io.poll();
}

TEST_F(MascotTargetResolutionCompositionTest, AnInvalidEdgeToleranceBuildsNothing) {
  const auto made = makeMascotTargetResolution(desktopPieces(), recoveryContext(-1));
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), MascotFullscreenWindowFrameResolverConfigurationError(
                              MascotFullscreenWindowFrameResolverConfigurationError::invalidEdgeTolerance{-1}));
}

}  // namespace
}  // namespace wayfern::resolver_composition_test
