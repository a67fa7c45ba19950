#include "app/home_settings/global_shortcut/companion_global_shortcut_controller.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"
#include "platform/desktop/simulated/simulated_modifier_keyboard.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using platform::ModifierKey;
using State = CompanionGlobalShortcutState;
using Failure = CompanionGlobalShortcutFailure;
using Shortcut = WayfernGlobalShortcut;
using Authorization = SystemPermissionAuthorization;

// The controller over the real settings handle and store, on a settings file in a temporary data home,
// and a monitor over the simulated session keyboard on the virtual clock.
class CompanionGlobalShortcutControllerTest : public ::testing::Test, protected testing::SettingsFileFixture {
 protected:
  WayfernSettingsAccess settings() {
    foundation::AtomicFileWriter writer = [this](const std::filesystem::path& path, std::string_view bytes,
                                                 const foundation::AtomicWriteOptions& options)
        -> std::expected<void, foundation::AtomicWriteFailure> {
      if (failWrites_) {
        return std::unexpected(
            foundation::AtomicWriteFailure{foundation::AtomicWriteFailure::Stage::atomicReplaceFailed, EIO, path});
      }
      return foundation::writeFileAtomically(path, bytes, options);
    };
    auto store = std::make_shared<MacOSWayfernSettingsStore>(storeIo_.get_executor(), SettingsFile(settingsPath(), writer),
                                                             std::make_shared<ConversationHistoryDeletedThreads>());
    handle_ = WayfernSettingsHandle::create(io_.get_executor(), store, [](const SettingsStoreFailure&) {});
    return WayfernSettingsAccess::available(handle_);
  }
  void make(WayfernSettingsAccess access, Authorization accessibility = Authorization::granted) {
    controller_ = CompanionGlobalShortcutController::create(
        {.mainExecutor = io_.get_executor(),
         .settings = std::move(access),
         .monitor = GlobalShortcutMonitor::create(
             {.mainExecutor = io_.get_executor(), .clock = &clock_, .keys = &keys_, .workspace = &desktop_}),
         .trigger = [this] { ++triggers_; },
         .stateChanged = [this](const State& state) { published_.push_back(state); },
         .accessibilityAuthorization = accessibility});
  }

  // Runs the main context and the store until neither has anything left.
  void settle() {
    for (;;) {
      io_.restart();
      storeIo_.restart();
      if (io_.poll() + storeIo_.poll() == 0) return;
    }
  }
  void save(boost::asio::awaitable<SettingsStoreResult> saving) {
    auto done = boost::asio::co_spawn(io_, std::move(saving), boost::asio::use_future);
    settle();
    done.get();
  }
  void chord(ModifierKey left, ModifierKey right) {
    settle();
    keys_.press(left);
    keys_.press(right);
    clock_.advance(100ms, [this] { settle(); });
    keys_.release(left);
    keys_.release(right);
    clock_.advance(100ms, [this] { settle(); });
    settle();
  }

  boost::asio::io_context storeIo_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  foundation::VirtualClock clock_;
  platform::SimulatedModifierKeyboard keys_;
  platform::SimulatedDesktop desktop_;
  std::shared_ptr<WayfernSettingsHandle> handle_;
  bool failWrites_ = false;
  int triggers_ = 0;
  std::vector<State> published_;
  std::shared_ptr<CompanionGlobalShortcutController> controller_;
};

TEST_F(CompanionGlobalShortcutControllerTest, MonitorsTheShortcutTheSettingsConfigureAndFollowsTheirChanges) {
  make(settings());
  EXPECT_EQ(controller_->state(), State::notStarted());
  controller_->start();
  controller_->start();
  settle();
  EXPECT_EQ(published_, std::vector{State::monitoring(Shortcut::doubleOption)}) << "one observation, one start";
  chord(ModifierKey::leftOption, ModifierKey::rightOption);
  EXPECT_EQ(triggers_, 1);

  save(handle_->setGlobalShortcut(Shortcut::doubleShift));
  EXPECT_EQ(published_.back(), State::monitoring(Shortcut::doubleShift));
  chord(ModifierKey::leftOption, ModifierKey::rightOption);
  EXPECT_EQ(triggers_, 1) << "the earlier shortcut no longer counts";
  chord(ModifierKey::leftShift, ModifierKey::rightShift);
  EXPECT_EQ(triggers_, 2);

  const auto published = published_.size();
  const auto enables = keys_.enableCount();
  save(handle_->setTheme(WayfernTheme::dark));
  EXPECT_EQ(published_.size(), published) << "another setting publishes nothing";
  EXPECT_EQ(keys_.enableCount(), enables) << "and restarts nothing";
}

TEST_F(CompanionGlobalShortcutControllerTest, TheAuthorizationDecidesTheModeAndAChangeOfItRestartsTheMonitor) {
  make(settings(), Authorization::notGranted);
  controller_->start();
  settle();
  EXPECT_EQ(controller_->state(), State::permissionRequired(Shortcut::doubleOption));
  EXPECT_EQ(keys_.liveTapCount(), 0u);
  chord(ModifierKey::leftOption, ModifierKey::rightOption);
  EXPECT_EQ(triggers_, 1) << "polled without the permission";

  controller_->updateAccessibilityAuthorization(Authorization::granted);
  EXPECT_EQ(controller_->state(), State::monitoring(Shortcut::doubleOption));
  EXPECT_EQ(keys_.liveTapCount(), 1u);
  const auto published = published_.size();
  controller_->updateAccessibilityAuthorization(Authorization::granted);
  EXPECT_EQ(published_.size(), published) << "the same authorization changes nothing";

  controller_->updateAccessibilityAuthorization(Authorization::notGranted);
  EXPECT_EQ(controller_->state(), State::permissionRequired(Shortcut::doubleOption));
  EXPECT_EQ(keys_.liveTapCount(), 0u);
}

TEST_F(CompanionGlobalShortcutControllerTest, StopEndsTheObservationAndAStartAgainRestartsTheSameShortcut) {
  make(settings());
  controller_->start();
  settle();
  controller_->stop();
  EXPECT_EQ(controller_->state(), State::notStarted());
  EXPECT_EQ(controller_->configuredShortcut(), Shortcut::doubleOption);
  EXPECT_EQ(controller_->monitoredShortcut(), std::nullopt);
  chord(ModifierKey::leftOption, ModifierKey::rightOption);
  EXPECT_EQ(triggers_, 0);

  save(handle_->setGlobalShortcut(Shortcut::doubleCommand));
  EXPECT_EQ(controller_->state(), State::notStarted()) << "no settings state is applied after stop";

  controller_->start();
  settle();
  EXPECT_EQ(controller_->state(), State::monitoring(Shortcut::doubleCommand));
  chord(ModifierKey::leftCommand, ModifierKey::rightCommand);
  EXPECT_EQ(triggers_, 1);
}

TEST_F(CompanionGlobalShortcutControllerTest, SettingsThatCannotBeReadFailWithTheirCauseAndAnEarlierReadingKeepsServing) {
  make(WayfernSettingsAccess::unavailable({}));
  controller_->start();
  controller_->start();
  const State unavailable = State::failed(std::nullopt, Failure::settingsUnavailable({}));
  EXPECT_EQ(published_, (std::vector{unavailable, unavailable})) << "every start publishes it again";
  EXPECT_EQ(unavailable.failure()->describe(), "settingsUnavailable(location)");

  // A file others may read is refused: nothing was read before, so nothing is monitored.
  placeSettings(testing::settingsFixtureText(13), 0640);
  published_.clear();
  make(settings());
  controller_->start();
  settle();
  ASSERT_EQ(published_.size(), 1u);
  EXPECT_EQ(published_[0].kind(), State::Case::failed);
  EXPECT_EQ(published_[0].shortcut(), std::nullopt);
  ASSERT_EQ(published_[0].failure()->kind(), Failure::Case::settings);
  EXPECT_EQ(std::get<SettingsStoreFailure>(published_[0].failure()->payload()).kind(),
            SettingsStoreFailure::Case::insecurePermissions);
  EXPECT_EQ(keys_.liveTapCount(), 0u);
}

TEST_F(CompanionGlobalShortcutControllerTest, AFailedSaveKeepsTheShortcutOfTheSettingsReadBefore) {
  make(settings());
  controller_->start();
  settle();
  failWrites_ = true;
  const auto published = published_.size();
  save(handle_->setGlobalShortcut(Shortcut::doubleShift));
  EXPECT_EQ(published_.size(), published) << "the settings read before still name the same shortcut";
  EXPECT_EQ(controller_->state(), State::monitoring(Shortcut::doubleOption));
  chord(ModifierKey::leftOption, ModifierKey::rightOption);
  EXPECT_EQ(triggers_, 1);
}

TEST_F(CompanionGlobalShortcutControllerTest, AFailedStartOrRecoveryShowsWithItsShortcutAndTheNextChanceTriesAgain) {
  keys_.failNextTap(platform::ModifierKeyTapFailure::unavailable);
  make(settings());
  controller_->start();
  settle();
  EXPECT_EQ(controller_->state(), State::failed(Shortcut::doubleOption, Failure::monitor(GlobalShortcutMonitorFailure::eventTapUnavailable)));
  EXPECT_EQ(controller_->monitoredShortcut(), std::nullopt);
  controller_->updateAccessibilityAuthorization(Authorization::notGranted);
  EXPECT_EQ(controller_->state(), State::permissionRequired(Shortcut::doubleOption)) << "tried again";

  controller_->updateAccessibilityAuthorization(Authorization::granted);
  ASSERT_EQ(controller_->state(), State::monitoring(Shortcut::doubleOption));
  keys_.setEnableRefused(true);
  keys_.disableTaps();
  EXPECT_EQ(controller_->state(), State::failed(Shortcut::doubleOption, Failure::monitor(GlobalShortcutMonitorFailure::eventTapEnableFailed)));
  keys_.setEnableRefused(false);
  desktop_.postWorkspaceNotification({.name = "screenIsUnlocked", .applicationProcessID = std::nullopt});
  settle();
  clock_.advance(300ms, [this] { settle(); });
  EXPECT_EQ(controller_->state(), State::monitoring(Shortcut::doubleOption));
  EXPECT_EQ(controller_->monitoredShortcut(), Shortcut::doubleOption);
}

TEST_F(CompanionGlobalShortcutControllerTest, AChordQueuedWhenTheControllerGoesTriggersNothing) {
  make(settings());
  controller_->start();
  settle();
  keys_.press(ModifierKey::leftOption);
  keys_.press(ModifierKey::rightOption);
  controller_.reset();
  settle();
  EXPECT_EQ(triggers_, 0);
}

}  // namespace
}  // namespace wayfern
