// The settings window chosen from the real on-screen order of a display of the test's own (Xvfb +
// openbox), with the desktop target program standing in for the settings application.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "app/home_settings/permission_guide_request/permission_guide_window_selection_policy.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

namespace wayfern {
namespace {

using platform::testing::DesktopTargetProgram;
using OnScreenSelection = PermissionGuideWindowSelection;

class PermissionGuideWindowSelectionX11Test : public ::testing::Test, public testing::DesktopAccessibilitySession {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start());
    query_ = std::make_unique<CGWindowOrderQuery>(io.get_executor(), lanes()(), sharedDesktop(), clock_);
    settings_ = startTarget().get();
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << logs();
  }

  // A fresh read of the window list, as the settings window resolver asks for it.
  std::vector<OnScreenWindowCandidate> onScreenNow() {
    auto order = foundation::testing::futureOfAwaitable(io.get_executor(), query_->queryOnScreenOrder({}, true));
    EXPECT_TRUE(runUntil([&] { return order.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const auto snapshot = order.get();
    EXPECT_TRUE(snapshot);
    return snapshot ? snapshot->candidates : std::vector<OnScreenWindowCandidate>{};
  }
  // The window's on-screen candidate once the window manager lists it.
  std::optional<OnScreenWindowCandidate> listedCandidate(std::uint32_t windowID) {
    std::optional<OnScreenWindowCandidate> found;
    runUntil([&] {
      for (const auto& candidate : onScreenNow()) {
        if (candidate.identity.windowID == windowID && candidate.isOnScreen) found = candidate;
      }
      return found.has_value();
    });
    return found;
  }
  // Waits for the window manager to settle on `expected`.
  bool selectionBecomes(const OnScreenSelection& expected) {
    return runUntil([&] { return policy_.select(settings_->processID(), onScreenNow()) == expected; });
  }
  WindowIdentity settingsWindow(std::uint32_t windowID) const { return {windowID, settings_->processID()}; }

  foundation::SystemClock clock_;
  std::unique_ptr<CGWindowOrderQuery> query_;
  DesktopTargetProgram* settings_ = nullptr;  // owned by the session
  const PermissionGuideWindowSelectionPolicy policy_ =
      PermissionGuideWindowSelectionPolicy::forDesktopNormalWindowLevel();
};

TEST_F(PermissionGuideWindowSelectionX11Test, FindsTheOneOrdinaryWindowAndRefusesTwo) {
  EXPECT_TRUE(selectionBecomes(OnScreenSelection::none{}));
  const auto main = settings_->openWindow("main", "Privacy & Security");
  ASSERT_TRUE(main) << main.error();
  EXPECT_TRUE(selectionBecomes(OnScreenSelection::selected{settingsWindow(*main)}));

  // A modal dialog of the settings window sits on a layer of its own and is no candidate.
  const auto dialog = settings_->command("dialog main confirm");
  ASSERT_TRUE(dialog && dialog->starts_with("ok opened confirm ")) << dialog.value_or(dialog.error());
  const auto dialogCandidate = listedCandidate(std::stoul(dialog->substr(std::string("ok opened confirm ").size())));
  ASSERT_TRUE(dialogCandidate);
  EXPECT_NE(dialogCandidate->layer, policy_.normalWindowLayer);
  EXPECT_TRUE(selectionBecomes(OnScreenSelection::selected{settingsWindow(*main)}));

  // Another application's window never counts.
  ASSERT_TRUE(startTarget()->openWindow("elsewhere", "Elsewhere"));
  EXPECT_TRUE(selectionBecomes(OnScreenSelection::selected{settingsWindow(*main)}));

  // Two ordinary windows of the settings process: a conflict, in window-number order.
  const auto second = settings_->openWindow("second", "Login Items");
  ASSERT_TRUE(second) << second.error();
  auto both = std::vector<WindowIdentity>{settingsWindow(*main), settingsWindow(*second)};
  std::ranges::sort(both, {}, &WindowIdentity::windowID);
  EXPECT_TRUE(selectionBecomes(OnScreenSelection::conflict{both}));

  // Minimised, the second window leaves the on-screen list and the first is the one again.
  ASSERT_TRUE(settings_->expectOk("minimize second"));
  EXPECT_TRUE(selectionBecomes(OnScreenSelection::selected{settingsWindow(*main)}));
}

}  // namespace
}  // namespace wayfern
