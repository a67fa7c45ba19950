// The settings window chosen from the real on-screen order of a display of the test's own (Xvfb +
// openbox), with the desktop target program standing in for the settings application.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <memory>

#include "app/home_settings/permission_guide/request/permission_guide_window_selection_policy.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

using platform::testing::DesktopSession;
using platform::testing::DesktopTargetProgram;
using Selection = PermissionGuideWindowSelection;

class PermissionGuideWindowSelectionX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = DesktopSession::start({.accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = platform::X11Desktop::open(testing::x11DesktopOptionsFor(*session_, posted_.poster()));
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    query_ = std::make_unique<CGWindowOrderQuery>(io_.get_executor(), *desktop_, clock_);
    auto settings = DesktopTargetProgram::start(*session_);
    ASSERT_TRUE(settings) << settings.error();
    settings_ = std::move(*settings);
  }
  void TearDown() override {
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // The selection over a fresh read of the window list, as the settings window resolver asks for it.
  std::expected<Selection, PermissionGuideWindowSelectionFailure> selectedNow(std::int32_t processID) {
    auto order = foundation::testing::futureOfAwaitable(io_.get_executor(), query_->queryOnScreenOrder({}, true));
    io_.poll();
    const auto snapshot = order.get();
    EXPECT_TRUE(snapshot);
    return policy_.select(processID, snapshot ? snapshot->candidates : std::vector<OnScreenWindowCandidate>{});
  }
  // The window's on-screen candidate once the window manager lists it.
  std::optional<OnScreenWindowCandidate> listedCandidate(std::uint32_t windowID) {
    std::optional<OnScreenWindowCandidate> found;
    posted_.runUntil([&] {
      auto order = foundation::testing::futureOfAwaitable(io_.get_executor(), query_->queryOnScreenOrder({}, true));
      io_.poll();
      for (const auto& candidate : order.get().value_or(OnScreenWindowOrderSnapshot{}).candidates) {
        if (candidate.identity.windowID == windowID && candidate.isOnScreen) found = candidate;
      }
      return found.has_value();
    });
    return found;
  }
  // Waits for the window manager to settle on `expected`.
  bool selectionBecomes(const Selection& expected) {
    return posted_.runUntil([&] { return selectedNow(settings_->processID()) == expected; });
  }
  WindowIdentity settingsWindow(std::uint32_t windowID) const { return {windowID, settings_->processID()}; }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard pollGuard_{io_.get_executor()};
  foundation::SystemClock clock_;
  platform::testing::PostedWork posted_;
  std::unique_ptr<DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<CGWindowOrderQuery> query_;
  std::unique_ptr<DesktopTargetProgram> settings_;
  const PermissionGuideWindowSelectionPolicy policy_ =
      PermissionGuideWindowSelectionPolicy::forDesktopNormalWindowLevel();
};

TEST_F(PermissionGuideWindowSelectionX11Test, FindsTheOneOrdinaryWindowAndRefusesTwo) {
  EXPECT_TRUE(selectionBecomes(Selection::none{}));
  const auto main = settings_->openWindow("main", "Privacy & Security");
  ASSERT_TRUE(main) << main.error();
  EXPECT_TRUE(selectionBecomes(Selection::selected{settingsWindow(*main)}));

  // A modal dialog of the settings window sits on a layer of its own and is no candidate.
  const auto dialog = settings_->command("dialog main confirm");
  ASSERT_TRUE(dialog && dialog->starts_with("ok opened confirm ")) << dialog.value_or(dialog.error());
  const auto dialogCandidate = listedCandidate(std::stoul(dialog->substr(std::string("ok opened confirm ").size())));
  ASSERT_TRUE(dialogCandidate);
  EXPECT_NE(dialogCandidate->layer, policy_.normalWindowLayer);
  EXPECT_TRUE(selectionBecomes(Selection::selected{settingsWindow(*main)}));

  // Another application's window never counts.
  auto other = DesktopTargetProgram::start(*session_);
  ASSERT_TRUE(other) << other.error();
  ASSERT_TRUE((*other)->openWindow("elsewhere", "Elsewhere"));
  EXPECT_TRUE(selectionBecomes(Selection::selected{settingsWindow(*main)}));

  // Two ordinary windows of the settings process: a conflict, in window-number order.
  const auto second = settings_->openWindow("second", "Login Items");
  ASSERT_TRUE(second) << second.error();
  auto both = std::vector<WindowIdentity>{settingsWindow(*main), settingsWindow(*second)};
  std::ranges::sort(both, {}, &WindowIdentity::windowID);
  EXPECT_TRUE(selectionBecomes(Selection::conflict{both}));

  // Minimised, the second window leaves the on-screen list and the first is the one again.
  ASSERT_TRUE(settings_->expectOk("minimize second"));
  EXPECT_TRUE(selectionBecomes(Selection::selected{settingsWindow(*main)}));
}

}  // namespace
}  // namespace wayfern
