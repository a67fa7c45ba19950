// The mascot's target resolution as the application builds it, on a desktop session of the test's own:
// the X11 desktop, the accessibility bus and two instances of the stand-in target program.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "app/companion/mascot_target_resolution/eligibility/testing/window_server_managed_display_source.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver_composition.hpp"
#include "app/companion/mascot_target_resolution/resolver/testing/mascot_resolution_state_reader.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace wayfern::resolver_x11_test {
namespace {

using State = MascotTargetResolutionState;

// This application shows no window here.
class NoOwnedWindows final : public MascotOwnedWindowClassificationSource {
 public:
  std::int32_t processID() const override { return ::getpid(); }
  std::expected<std::optional<MascotOwnedAttachedSurfaceKind>, MascotOwnedWindowClassificationUnavailability> classify(
      WindowIdentity identity) override {
    return std::unexpected(MascotOwnedWindowClassificationUnavailability::windowNotRegistered{identity});
  }
};

class NoOwnWindows final : public platform::OwnWindows {
 public:
  std::optional<platform::OwnWindowDescription> windowWithNumber(std::uint32_t) override { return std::nullopt; }
};

class MascotTargetResolverX11Test : public ::testing::Test, public testing::DesktopAccessibilitySession {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start());
    // The session's desktop lives as long as the session; the pieces only use it.
    x11 = std::shared_ptr<platform::X11Desktop>(std::shared_ptr<void>(), &desktop());
    windowOrder = std::make_shared<CGWindowOrderQuery>(io.get_executor(), lanes()(), x11, clock);
    auto made = makeMascotTargetResolution(
        {io.get_executor(), clock, accessibility(), lanes(), ownWindows, *x11, x11, x11},
        {windowOrder, {}, ::getpid(), 0, 36.0 / 0.13, std::make_shared<ScreenDesktopTopologyProvider>(x11),
         std::make_shared<testing::WindowServerManagedDisplaySource>(x11), 1.0, std::make_shared<NoOwnedWindows>()});
    ASSERT_TRUE(made);
    controller = *made;
  }
  void TearDown() override {
    states.reset();
    if (controller) controller->stop();
    controller.reset();
    io.poll();
    if (HasFailure()) std::cerr << logs();
  }

  void startResolution() {
    auto stream = controller->start();
    ASSERT_TRUE(stream);
    states.emplace(io.get_executor(), std::move(*stream));
  }

  // Until the controller has resolved a window of `processID`; its identity, or none at the time-out.
  std::optional<WindowIdentity> resolvedWindowOf(pid_t processID,
                                                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::optional<WindowIdentity> found;
    runUntil([&] {
      if (const auto* resolved = std::get_if<State::resolved>(&controller->state().value);
          resolved && resolved->target.identity.processID == processID) {
        found = resolved->target.identity;
      }
      return found.has_value();
    }, timeout);
    return found;
  }

  foundation::SystemClock clock;
  NoOwnWindows ownWindows;
  std::shared_ptr<platform::X11Desktop> x11;
  std::shared_ptr<CGWindowOrderQuery> windowOrder;
  std::shared_ptr<MascotTargetResolutionController> controller;
  std::optional<testing::MascotResolutionStateReader> states;
};

TEST_F(MascotTargetResolverX11Test, FollowsTheActiveWindowFromOneApplicationToAnother) {
  auto* first = startTarget().get();  // the session keeps it; its list may move
  const auto firstWindow = first->openWindow("main", "First application");
  ASSERT_TRUE(firstWindow) << firstWindow.error();
  desktop().activateWindow(*firstWindow);
  ASSERT_TRUE(runUntil([&] { return desktop().frontmostApplicationProcessID() == first->processID(); }));

  startResolution();
  const auto resolvedFirst = resolvedWindowOf(first->processID());
  ASSERT_TRUE(resolvedFirst) << "never resolved the first application's window; last phase "
                             << foundation::caseName(controller->state().phase());
  EXPECT_EQ(resolvedFirst->windowID, *firstWindow);

  // Another application opens a window and becomes active: the mascot follows it.
  auto* second = startTarget().get();
  const auto secondWindow = second->openWindow("main", "Second application");
  ASSERT_TRUE(secondWindow) << secondWindow.error();
  desktop().activateWindow(*secondWindow);
  const auto resolvedSecond = resolvedWindowOf(second->processID());
  ASSERT_TRUE(resolvedSecond) << "never resolved the second application's window; last phase "
                              << foundation::caseName(controller->state().phase());
  EXPECT_EQ(resolvedSecond->windowID, *secondWindow);

  // Back to the first: activating its window again moves the mascot back.
  desktop().activateWindow(*firstWindow);
  EXPECT_TRUE(resolvedWindowOf(first->processID()));
  EXPECT_EQ(controller->lifecycle(), MascotTargetResolutionControllerLifecycle::running);
}

}  // namespace
}  // namespace wayfern::resolver_x11_test
