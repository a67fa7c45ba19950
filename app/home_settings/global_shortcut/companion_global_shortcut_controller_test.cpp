#include "app/home_settings/global_shortcut/companion_global_shortcut_controller.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "foundation/concurrency/virtual_clock.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"
#include "platform/desktop/simulated/simulated_modifier_keyboard.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using platform::ModifierKey;
using ShortcutState = CompanionGlobalShortcutState;

class CompanionGlobalShortcutControllerTest : public ::testing::Test {
 protected:
  void chord(ModifierKey left, ModifierKey right) {
    io_.poll();
    keys_.press(left);
    keys_.press(right);
    clock_.advance(100ms, [this] { io_.poll(); });
    keys_.release(left);
    keys_.release(right);
    clock_.advance(100ms, [this] { io_.poll(); });
    io_.poll();
  }

  boost::asio::io_context io_;
  // Keeps the context polled when it runs out of work for a moment.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  foundation::VirtualClock clock_;
  platform::SimulatedModifierKeyboard keys_;
  platform::SimulatedDesktop desktop_;
  int toggles_ = 0;
  std::unique_ptr<CompanionGlobalShortcutController> controller_ = std::make_unique<CompanionGlobalShortcutController>(
      GlobalShortcutMonitor::create(
          {.mainExecutor = io_.get_executor(), .clock = &clock_, .keys = &keys_, .workspace = &desktop_}),
      [this] { ++toggles_; });
};

TEST_F(CompanionGlobalShortcutControllerTest, FollowsTheShortcutAndTheAuthorization) {
  controller_->apply(WayfernGlobalShortcut::doubleOption, SystemPermissionAuthorization::granted);
  EXPECT_EQ(controller_->state(), (ShortcutState{ShortcutState::Case::monitoring, std::nullopt}));
  chord(ModifierKey::leftOption, ModifierKey::rightOption);
  EXPECT_EQ(toggles_, 1);

  const auto enables = keys_.enableCount();
  controller_->apply(WayfernGlobalShortcut::doubleOption, SystemPermissionAuthorization::granted);
  EXPECT_EQ(keys_.enableCount(), enables) << "the same shortcut and authorization keep the running monitor";

  controller_->apply(WayfernGlobalShortcut::doubleCommand, SystemPermissionAuthorization::granted);
  chord(ModifierKey::leftOption, ModifierKey::rightOption);
  EXPECT_EQ(toggles_, 1) << "the earlier shortcut no longer counts";
  chord(ModifierKey::leftCommand, ModifierKey::rightCommand);
  EXPECT_EQ(toggles_, 2);

  controller_->apply(WayfernGlobalShortcut::doubleCommand, SystemPermissionAuthorization::notGranted);
  EXPECT_EQ(controller_->state(), (ShortcutState{ShortcutState::Case::permissionRequired, std::nullopt}));
  EXPECT_EQ(keys_.liveTapCount(), 0u);
  chord(ModifierKey::leftCommand, ModifierKey::rightCommand);
  EXPECT_EQ(toggles_, 3);

  controller_->stop();
  EXPECT_EQ(controller_->state(), ShortcutState{});
  chord(ModifierKey::leftCommand, ModifierKey::rightCommand);
  EXPECT_EQ(toggles_, 3);
}

TEST_F(CompanionGlobalShortcutControllerTest, AFailedStartOrRecoveryShowsAndATriedAgainStartClearsIt) {
  keys_.failNextTap(platform::ModifierKeyTapFailure::unavailable);
  controller_->apply(WayfernGlobalShortcut::doubleOption, SystemPermissionAuthorization::granted);
  EXPECT_EQ(controller_->state(), (ShortcutState{ShortcutState::Case::failed, GlobalShortcutMonitorFailure::eventTapUnavailable}));
  controller_->apply(WayfernGlobalShortcut::doubleOption, SystemPermissionAuthorization::granted);
  EXPECT_EQ(controller_->state(), (ShortcutState{ShortcutState::Case::monitoring, std::nullopt}));

  keys_.setEnableRefused(true);
  keys_.disableTaps();
  EXPECT_EQ(controller_->state(), (ShortcutState{ShortcutState::Case::failed, GlobalShortcutMonitorFailure::eventTapEnableFailed}));
  keys_.setEnableRefused(false);
  desktop_.postWorkspaceNotification({.name = "screenIsUnlocked", .applicationProcessID = std::nullopt});
  io_.poll();
  clock_.advance(300ms, [this] { io_.poll(); });
  EXPECT_EQ(controller_->state(), (ShortcutState{ShortcutState::Case::monitoring, std::nullopt}));
}

TEST_F(CompanionGlobalShortcutControllerTest, AChordQueuedWhenTheControllerGoesTogglesNothing) {
  controller_->apply(WayfernGlobalShortcut::doubleShift, SystemPermissionAuthorization::granted);
  keys_.press(ModifierKey::leftShift);
  keys_.press(ModifierKey::rightShift);
  controller_.reset();
  io_.poll();
  EXPECT_EQ(toggles_, 0);
}

}  // namespace
}  // namespace wayfern
