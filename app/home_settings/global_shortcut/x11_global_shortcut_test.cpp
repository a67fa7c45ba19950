// The global shortcut end to end on a display of the test's own: the controller over a settings file of
// the test's own, its monitor over the X11 modifier key source, with keys pressed through XTest as a
// keyboard would press them.
#include "app/home_settings/global_shortcut/companion_global_shortcut_controller.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <xcb/xtest.h>

#include <iostream>

#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/x11/x11_modifier_key_source.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

// The keycodes of the server's standard keyboard.
constexpr std::uint8_t kAltL = 64, kAltR = 108, kSuperL = 133, kSuperR = 134, kShiftL = 50, kLetterQ = 24;

class X11GlobalShortcutTest : public ::testing::TestWithParam<SystemPermissionAuthorization>,
                              protected testing::SettingsFileFixture {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto keyboard = platform::XcbConnection::open(session_->displayName());
    ASSERT_TRUE(keyboard) << keyboard.error().describe();
    keyboard_ = std::move(*keyboard);
    auto keys = platform::X11ModifierKeySource::open(session_->displayName(), 2s, [this](std::function<void()> work) {
      boost::asio::post(io_, std::move(work));
    });
    ASSERT_TRUE(keys) << keys.error().describe();
    keys_ = std::move(*keys);
    // One context serves the store too: its blocking reads of a small file are short.
    auto store = std::make_shared<MacOSWayfernSettingsStore>(io_.get_executor(), SettingsFile(settingsPath()),
                                                             std::make_shared<ConversationHistoryDeletedThreads>());
    handle_ = WayfernSettingsHandle::create(io_.get_executor(), store, [](const SettingsStoreFailure&) {});
    controller_ = CompanionGlobalShortcutController::create(
        {.mainExecutor = io_.get_executor(),
         .settings = WayfernSettingsAccess::available(handle_),
         .monitor = GlobalShortcutMonitor::create(
             {.mainExecutor = io_.get_executor(), .clock = &clock_, .keys = keys_.get(), .workspace = nullptr}),
         .trigger = [this] { ++toggles_; },
         .stateChanged = {},
         .accessibilityAuthorization = GetParam()});
  }
  // The shortcut being monitored, in the mode the authorization gives, before the wait's limit.
  bool monitors(WayfernGlobalShortcut shortcut) {
    const auto expected = GetParam() == SystemPermissionAuthorization::granted
                              ? CompanionGlobalShortcutState::monitoring(shortcut)
                              : CompanionGlobalShortcutState::permissionRequired(shortcut);
    for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit; controller_->state() != expected;) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      io_.run_for(10ms);
    }
    return true;
  }
  void TearDown() override {
    controller_.reset();
    io_.poll();
    keys_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // Pressed or released, seen by the source, and a little longer than one polling period let pass.
  void key(std::uint8_t keycode, bool down) {
    xcb_test_fake_input(keyboard_->raw(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE,
                        0, 0, 0);
    ASSERT_TRUE(keyboard_->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(keyboard_->raw()),
                                                              std::chrono::steady_clock::now() + kWaitLimit));
    io_.run_for(80ms);
  }
  void chord(std::uint8_t left, std::uint8_t right) {
    key(left, true);
    key(right, true);
    key(right, false);
    key(left, false);
  }

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  foundation::SystemClock clock_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::unique_ptr<platform::XcbConnection> keyboard_;
  std::unique_ptr<platform::X11ModifierKeySource> keys_;
  std::shared_ptr<WayfernSettingsHandle> handle_;
  std::shared_ptr<CompanionGlobalShortcutController> controller_;
  int toggles_ = 0;
};

TEST_P(X11GlobalShortcutTest, BothAltKeysToggleOncePerChordAndTheChosenModifierAlone) {
  controller_->start();
  ASSERT_TRUE(monitors(WayfernGlobalShortcut::doubleOption));
  key(kAltL, true);
  key(kAltR, true);
  EXPECT_EQ(toggles_, 1);
  io_.run_for(200ms);
  EXPECT_EQ(toggles_, 1) << "holding gives nothing more";
  key(kLetterQ, true);  // other keys change nothing
  key(kLetterQ, false);
  key(kAltR, false);
  key(kAltL, false);
  chord(kAltL, kAltR);
  EXPECT_EQ(toggles_, 2);

  key(kShiftL, true);
  chord(kAltL, kAltR);
  key(kShiftL, false);
  EXPECT_EQ(toggles_, 2) << "with Shift held the chord is used up";

  // The person picks another shortcut in the settings.
  foundation::spawnTask(io_, handle_->setGlobalShortcut(WayfernGlobalShortcut::doubleCommand), "shortcut choice");
  ASSERT_TRUE(monitors(WayfernGlobalShortcut::doubleCommand));
  chord(kAltL, kAltR);
  EXPECT_EQ(toggles_, 2) << "Alt no longer counts";
  chord(kSuperL, kSuperR);
  EXPECT_EQ(toggles_, 3);
}

INSTANTIATE_TEST_SUITE_P(EitherMode, X11GlobalShortcutTest,
                         ::testing::Values(SystemPermissionAuthorization::granted,
                                           SystemPermissionAuthorization::notGranted),
                         [](const auto& mode) {
                           return std::string(mode.param == SystemPermissionAuthorization::granted ? "Tapping"
                                                                                                   : "Polling");
                         });

}  // namespace
}  // namespace wayfern
