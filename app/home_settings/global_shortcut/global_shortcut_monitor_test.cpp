#include "app/home_settings/global_shortcut/global_shortcut_monitor.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/concurrency/virtual_clock.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"
#include "platform/desktop/simulated/simulated_modifier_keyboard.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using platform::ModifierKey;
using MonitorMode = GlobalShortcutMonitor::Mode;
using RecoveryOutcome = std::expected<void, GlobalShortcutMonitorFailure>;

class GlobalShortcutMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    monitor_ = GlobalShortcutMonitor::create(
        {.mainExecutor = io_.get_executor(), .clock = &clock_, .keys = &keys_, .workspace = &desktop_});
  }
  void TearDown() override {
    monitor_.reset();
    io_.poll();
  }

  std::expected<void, GlobalShortcutMonitorFailure> start(WayfernGlobalShortcut shortcut,
                                                          SystemPermissionAuthorization accessibility) {
    auto started = monitor_->start(
        shortcut, accessibility, [this] { triggerTimes_.push_back(clock_.now()); },
        [this](RecoveryOutcome result) { recoveries_.push_back({clock_.now(), result}); });
    io_.poll();  // the polling task begins
    return started;
  }

  void advance(foundation::Clock::Duration by) {
    clock_.advance(by, [this] { io_.poll(); });
    io_.poll();
  }

  void notify(std::string_view name) {
    desktop_.postWorkspaceNotification({.name = std::string(name), .applicationProcessID = std::nullopt});
    io_.poll();
  }

  // Runs a scenario: "+LO" presses left Option, "-RO" releases right Option ("O" Option, "C" Command,
  // "S" Shift, "T" Control), "+caps"/"-caps" lock and unlock Caps Lock, "t100" lets 100 ms pass, "=2"
  // expects two triggers so far. While polling, each key step is followed by one polling period.
  void run(const std::string& steps, bool polling) {
    std::istringstream words(steps);
    for (std::string word; words >> word;) {
      SCOPED_TRACE(word);
      if (word[0] == '=') {
        ASSERT_EQ(triggerTimes_.size(), std::stoul(word.substr(1))) << steps;
        continue;
      }
      if (word[0] == 't') {
        advance(std::chrono::milliseconds(std::stoi(word.substr(1))));
        continue;
      }
      const bool down = word[0] == '+';
      if (word.substr(1) == "caps") {
        keys_.setCapsLock(down);
      } else {
        const auto key = keyOf(word.substr(1));
        down ? keys_.press(key) : keys_.release(key);
      }
      io_.poll();
      if (polling) advance(GlobalShortcutMonitor::kPollingInterval);
    }
  }

  static ModifierKey keyOf(const std::string& name) {
    const bool left = name[0] == 'L';
    switch (name[1]) {
      case 'O': return left ? ModifierKey::leftOption : ModifierKey::rightOption;
      case 'C': return left ? ModifierKey::leftCommand : ModifierKey::rightCommand;
      case 'S': return left ? ModifierKey::leftShift : ModifierKey::rightShift;
      default: return left ? ModifierKey::leftControl : ModifierKey::rightControl;
    }
  }

  std::vector<foundation::Clock::Duration> recoveryOffsets(foundation::Clock::TimePoint from) const {
    std::vector<foundation::Clock::Duration> offsets;
    for (const auto& [at, result] : recoveries_) offsets.push_back(at - from);
    return offsets;
  }

  boost::asio::io_context io_;
  // Keeps the context polled when it runs out of work for a moment.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  foundation::VirtualClock clock_;
  platform::SimulatedModifierKeyboard keys_;
  platform::SimulatedDesktop desktop_;
  std::shared_ptr<GlobalShortcutMonitor> monitor_;
  std::vector<foundation::Clock::TimePoint> triggerTimes_;
  std::vector<std::pair<foundation::Clock::TimePoint, RecoveryOutcome>> recoveries_;
};

struct ChordScenario {
  const char* name;
  WayfernGlobalShortcut shortcut;
  const char* heldBeforeStart;
  const char* steps;
};

const ChordScenario kChordScenarios[] = {
    {"OneTriggerPerChordAndNoneForTheRightKeyAgain", WayfernGlobalShortcut::doubleOption, "",
     "+LO =0 +RO =1 t500 =1 -RO +RO =1 -RO -LO =1 +LO +RO =2"},
    {"EitherKeyFirst", WayfernGlobalShortcut::doubleOption, "", "+RO +LO =1 -LO -RO +RO +LO =2"},
    {"AnotherModifierHeldUsesTheChordUp", WayfernGlobalShortcut::doubleOption, "",
     "+LS +LO +RO =0 -LS =0 -RO -LO +LO +RO =1"},
    {"AThirdModifierBetweenTheKeysBlocks", WayfernGlobalShortcut::doubleShift, "", "+LS +RT +RS =0 -RT -RS -LS +LS +RS =1"},
    {"CapsLockNeverBlocks", WayfernGlobalShortcut::doubleCommand, "", "+caps +LC +RC =1"},
    {"OnlyTheChosenModifierCounts", WayfernGlobalShortcut::doubleCommand, "", "+LO +RO =0 +LS +RS =0 -LS -RS -LO -RO =0"},
    {"AKeyHeldAtStartWaitsForAFullRelease", WayfernGlobalShortcut::doubleOption, "+LO",
     "+RO =0 -RO =0 +RO =0 -RO -LO +LO +RO =1"},
    {"RepeatedChordsEachTrigger", WayfernGlobalShortcut::doubleShift, "",
     "+LS +RS -LS -RS +LS +RS -RS -LS +RS +LS -RS -LS =3"},
};

class GlobalShortcutChords : public GlobalShortcutMonitorTest,
                             public ::testing::WithParamInterface<std::tuple<ChordScenario, bool>> {};

TEST_P(GlobalShortcutChords, RecognisesTheChordInEitherMode) {
  const auto& [scenario, polling] = GetParam();
  run(scenario.heldBeforeStart, polling);
  ASSERT_TRUE(start(scenario.shortcut, polling ? SystemPermissionAuthorization::notGranted
                                               : SystemPermissionAuthorization::granted));
  EXPECT_EQ(monitor_->mode(), polling ? MonitorMode::polling : MonitorMode::tapping);
  run(scenario.steps, polling);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GlobalShortcutChords,
                         ::testing::Combine(::testing::ValuesIn(kChordScenarios), ::testing::Bool()),
                         [](const auto& scenario) {
                           return std::string(std::get<0>(scenario.param).name) +
                                  (std::get<1>(scenario.param) ? "Polling" : "Tapping");
                         });

TEST_F(GlobalShortcutMonitorTest, PollingTriggersOnceAtTheFirstTickThatSeesBothKeys) {
  ASSERT_TRUE(start(WayfernGlobalShortcut::doubleShift, SystemPermissionAuthorization::notGranted));
  const auto started = clock_.now();
  advance(5ms);
  keys_.press(ModifierKey::leftShift);
  keys_.press(ModifierKey::rightShift);
  advance(100ms);
  ASSERT_EQ(triggerTimes_.size(), 1u);
  EXPECT_EQ(triggerTimes_[0] - started, 30ms);
  EXPECT_TRUE(keys_.liveTapCount() == 0) << "polling needs no tap";
}

TEST_F(GlobalShortcutMonitorTest, StartingTwiceIsAlreadyRunningInEitherMode) {
  for (auto accessibility : {SystemPermissionAuthorization::granted, SystemPermissionAuthorization::notGranted}) {
    ASSERT_TRUE(start(WayfernGlobalShortcut::doubleOption, accessibility));
    const auto mode = monitor_->mode();
    EXPECT_EQ(start(WayfernGlobalShortcut::doubleShift, SystemPermissionAuthorization::granted),
              std::unexpected(GlobalShortcutMonitorFailure::alreadyRunning));
    EXPECT_EQ(monitor_->mode(), mode);
    monitor_->stop();
    EXPECT_EQ(monitor_->mode(), MonitorMode::idle);
  }
  monitor_->stop();  // nothing runs: nothing happens
}

TEST_F(GlobalShortcutMonitorTest, ATapThatCannotBeMadeOrEnabledLeavesNothingRunning) {
  const std::pair<std::function<void()>, GlobalShortcutMonitorFailure> cases[] = {
      {[this] { keys_.failNextTap(platform::ModifierKeyTapFailure::unavailable); },
       GlobalShortcutMonitorFailure::eventTapUnavailable},
      {[this] { keys_.failNextTap(platform::ModifierKeyTapFailure::deliveryUnavailable); },
       GlobalShortcutMonitorFailure::eventTapRunLoopSourceUnavailable},
      {[this] { keys_.setEnableRefused(true); }, GlobalShortcutMonitorFailure::eventTapEnableFailed},
  };
  for (const auto& [script, failure] : cases) {
    script();
    EXPECT_EQ(start(WayfernGlobalShortcut::doubleOption, SystemPermissionAuthorization::granted),
              std::unexpected(failure));
    EXPECT_EQ(monitor_->mode(), MonitorMode::idle);
    EXPECT_EQ(keys_.liveTapCount(), 0u);
    keys_.setEnableRefused(false);
  }
  // Nothing stayed observed: a wake starts no recovery.
  notify(platform::workspace_notification::didWake);
  advance(5s);
  EXPECT_TRUE(recoveries_.empty());
}

TEST_F(GlobalShortcutMonitorTest, AChordSeenJustBeforeStopNeverTriggers) {
  ASSERT_TRUE(start(WayfernGlobalShortcut::doubleOption, SystemPermissionAuthorization::granted));
  keys_.press(ModifierKey::leftOption);
  keys_.press(ModifierKey::rightOption);  // queued, not yet run
  monitor_->stop();
  io_.poll();
  EXPECT_TRUE(triggerTimes_.empty());
  // Nor after a restart: the queued trigger belongs to the earlier run.
  keys_.release(ModifierKey::leftOption);
  keys_.release(ModifierKey::rightOption);
  ASSERT_TRUE(start(WayfernGlobalShortcut::doubleOption, SystemPermissionAuthorization::granted));
  keys_.press(ModifierKey::leftOption);
  keys_.press(ModifierKey::rightOption);
  monitor_->stop();
  io_.poll();
  EXPECT_TRUE(triggerTimes_.empty());
}

TEST_F(GlobalShortcutMonitorTest, ADisabledTapIsEnabledAgainAndReportsHowThatWent) {
  ASSERT_TRUE(start(WayfernGlobalShortcut::doubleOption, SystemPermissionAuthorization::granted));
  keys_.disableTaps(platform::ModifierKeyTapEvent::Kind::disabledByTimeout);
  ASSERT_EQ(recoveries_.size(), 1u);
  EXPECT_TRUE(recoveries_[0].second);
  run("+LO +RO =1", false);

  keys_.setEnableRefused(true);
  keys_.disableTaps(platform::ModifierKeyTapEvent::Kind::disabledByUserInput);
  ASSERT_EQ(recoveries_.size(), 2u);
  EXPECT_EQ(recoveries_[1].second, std::unexpected(GlobalShortcutMonitorFailure::eventTapEnableFailed));
  EXPECT_EQ(monitor_->mode(), MonitorMode::tapping) << "the monitor keeps running; its owner decides what to show";
}

TEST_F(GlobalShortcutMonitorTest, AfterWakeThreeRecoveriesAndALaterNotificationRestartsTheSeries) {
  ASSERT_TRUE(start(WayfernGlobalShortcut::doubleOption, SystemPermissionAuthorization::granted));
  const auto wake = clock_.now();
  notify(platform::workspace_notification::didWake);
  advance(5s);
  EXPECT_EQ(recoveryOffsets(wake), (std::vector<foundation::Clock::Duration>{250ms, 1250ms, 3250ms}));

  recoveries_.clear();
  const auto secondWake = clock_.now();
  notify(platform::workspace_notification::screensDidWake);
  advance(1s);
  notify(platform::workspace_notification::screenIsUnlocked);
  advance(5s);
  EXPECT_EQ(recoveryOffsets(secondWake), (std::vector<foundation::Clock::Duration>{250ms, 1250ms, 2250ms, 4250ms}));

  recoveries_.clear();
  monitor_->stop();
  notify(platform::workspace_notification::sessionDidBecomeActive);
  advance(5s);
  EXPECT_TRUE(recoveries_.empty()) << "a stopped monitor observes nothing";
}

TEST_F(GlobalShortcutMonitorTest, AKeyHeldAcrossSleepCountsOnlyAfterAFullRelease) {
  ASSERT_TRUE(start(WayfernGlobalShortcut::doubleOption, SystemPermissionAuthorization::granted));
  // The left key goes down, and its change is lost while the machine sleeps with the tap off.
  keys_.disableTaps();
  keys_.setEnableRefused(true);
  keys_.disableTaps();
  keys_.press(ModifierKey::leftOption);
  clock_.simulateMachineSleep(1h);
  keys_.setEnableRefused(false);
  notify(platform::workspace_notification::didWake);
  advance(300ms);  // the first recovery primes with the held key
  run("+RO =0 -RO -LO +LO +RO =1", false);
}

TEST_F(GlobalShortcutMonitorTest, AReleasedMonitorEndsItsPollingAndItsRecoveries) {
  ASSERT_TRUE(start(WayfernGlobalShortcut::doubleOption, SystemPermissionAuthorization::notGranted));
  advance(100ms);
  monitor_.reset();
  io_.poll();
  EXPECT_EQ(clock_.pendingSleeperCount(), 0u);
  keys_.press(ModifierKey::leftOption);
  keys_.press(ModifierKey::rightOption);
  advance(100ms);
  EXPECT_TRUE(triggerTimes_.empty());
}

}  // namespace
}  // namespace wayfern
