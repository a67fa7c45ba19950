// The settler over the simulated desktop and simulated accessibility on the virtual clock: quiet after
// 250 ms, a target that never stops changing, a closed window, releases, refused notifications.
#include "app/computer_use/observation/settler/observation_settler.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <fstream>
#include <map>
#include <mutex>
#include <future>

#include "app/computer_use/observation/settler/observation_initial_delay.hpp"
#include "app/computer_use/observation/shared/testing/observation_test_loop.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kSettledOwner = 4242;
constexpr std::uint32_t kSettledWindow = 17;
const platform::ProcessInstanceIdentity kSettledOwnerInstance{kSettledOwner, 900, 12};

ComputerToolCallScope settlerTurn(std::string_view turnID) {
  return ComputerToolCallScope::runtime(AgentRuntimeGeneration{*foundation::Uuid::parse("8d7e5b4a-0c1f-4e33-9a55-1f2e3d4c5b6a")},
                                        *ThreadID::initValidatingAppServerValue("thread-1"),
                                        *AgentTurnID::initValidatingAppServerValue(turnID));
}

class SettlerWorld : public testing::ObservationTestLoop {
 public:
  SettlerWorld() {
    setProcess(kSettledOwnerInstance);
    application = accessibility.addApplication(kSettledOwner);
    desktop.addWindow({.windowID = kSettledWindow, .ownerProcessID = kSettledOwner, .bounds = {0, 0, 400, 300}});
  }

  template <typename T>
  T drive(std::future<T>& future) {
    return driver.drive(future);
  }


  std::optional<foundation::Json> settle(const ComputerToolCallScope& scope, platform::ProcessInstanceIdentity process = kSettledOwnerInstance) {
    auto answer = boost::asio::co_spawn(io, settler.settle(kSettledWindow, process.processID, process.startSeconds,
                                                           process.startMicroseconds, scope, false),
                                        boost::asio::use_future);
    return drive(answer);
  }

  void announce(const ComputerToolCallScope& scope, platform::ProcessInstanceIdentity process = kSettledOwnerInstance) {
    auto done = boost::asio::co_spawn(io, settler.registerSettle(scope, process), boost::asio::use_future);
    drive(done);
  }

  // Posts "AXTitleChanged" every `interval` for as long as the test runs.
  void keepChangingTitle(foundation::Clock::Duration interval) {
    foundation::spawnTask(io.get_executor(), [this, interval]() -> boost::asio::awaitable<void> {
      for (;;) {
        co_await clock.sleepFor(interval);
        accessibility.postNotification(application, "AXTitleChanged");
      }
    }, "settler test step");
  }

  static std::string status(const std::optional<foundation::Json>& outcome) {
    const auto* text = outcome ? outcome->findString("status") : nullptr;
    return text != nullptr ? *text : "(none)";
  }
  static std::int64_t elapsed(const std::optional<foundation::Json>& outcome) {
    const auto* object = outcome ? outcome->ifObject() : nullptr;
    const auto* value = object != nullptr ? findMember(*object, "elapsedMs") : nullptr;
    return value != nullptr && value->ifInteger() != nullptr ? *value->ifInteger() : -1;
  }

  platform::SimulatedDesktop desktop{&clock};
  platform::SimulatedAccessibility accessibility{&clock};
  platform::AccessibilityElement application;
  std::chrono::milliseconds initialDelay = kObservationInitialDelay;
  MacOSComputerObservationSettler settler{
      io.get_executor(),
      {accessibility, desktop, clock, blocking, identityReader(), [this](std::int32_t) { return initialDelay; }}};
};

TEST(ObservationSettlerTest, AnswersByHowTheTargetBehavesWhileItWaits) {
  struct Case {
    std::string name;
    std::function<void(SettlerWorld&)> arrange;
    std::string status;
    std::int64_t elapsedMs;
    // A change is seen at the next cycle, up to one quiet window later.
    std::int64_t lateByAtMostMs = 10;
  };
  const std::vector<Case> cases = {
      {"no notifications at all", [](SettlerWorld&) {}, "quiet", 250},
      {"a browser's longer first wait lies inside the quiet window", [](SettlerWorld& world) { world.initialDelay = 250ms; },
       "quiet", 250},
      {"a title that changes every 100 ms", [](SettlerWorld& world) { world.keepChangingTitle(100ms); }, "timedOut", 5000},
      {"the window closes while the title keeps changing",
       [](SettlerWorld& world) {
         world.keepChangingTitle(100ms);
         foundation::spawnTask(world.io.get_executor(), [&world]() -> boost::asio::awaitable<void> {
           co_await world.clock.sleepFor(1s);
           world.desktop.closeWindow(kSettledWindow);
         }, "settler test step");
       },
       "targetChanged", 1000, 250},
      {"the owner restarted under the same id",
       [](SettlerWorld& world) { world.setProcess({kSettledOwner, 901, 0}); }, "targetChanged", 0},
      {"no accessibility permission", [](SettlerWorld& world) { world.accessibility.setTrusted(false); }, "permissionDenied", 0},
      {"one notification refused",
       [](SettlerWorld& world) {
         world.accessibility.failNextCalls(platform::SimulatedAccessibilityCall::addNotification,
                                           platform::AccessibilityError::notificationUnsupported);
       },
       "partialNotificationCoverage", 250},
      {"every notification refused",
       [](SettlerWorld& world) {
         world.accessibility.failNextCalls(platform::SimulatedAccessibilityCall::addNotification,
                                           platform::AccessibilityError::notificationUnsupported, 10);
       },
       "notificationsUnavailable", 0},
      {"no observer", [](SettlerWorld& world) {
         world.accessibility.failNextCalls(platform::SimulatedAccessibilityCall::createObserver,
                                           platform::AccessibilityError::failure);
       }, "notificationsUnavailable", 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    SettlerWorld world;
    testCase.arrange(world);
    world.announce(ComputerToolCallScope::debug());
    const auto outcome = world.settle(ComputerToolCallScope::debug());
    EXPECT_EQ(SettlerWorld::status(outcome), testCase.status);
    EXPECT_GE(SettlerWorld::elapsed(outcome), testCase.elapsedMs);
    EXPECT_LE(SettlerWorld::elapsed(outcome), testCase.elapsedMs + testCase.lateByAtMostMs);
    EXPECT_EQ(outcome->findString("method") != nullptr ? *outcome->findString("method") : "", "accessibilityNotifications");
    // Nothing outlives the settle.
    EXPECT_EQ(world.accessibility.observerCount(), 0u);
    EXPECT_EQ(world.accessibility.notificationRegistrationCount(), 0u);
  }
}

TEST(ObservationSettlerTest, SettlesOnlyWhatWasAnnouncedForThatScopeAndProcessInstance) {
  SettlerWorld world;
  EXPECT_EQ(world.settle(ComputerToolCallScope::debug()), std::nullopt);
  EXPECT_EQ(world.accessibility.callCount(platform::SimulatedAccessibilityCall::createObserver), 0u);

  // A second announcement for the same process id replaces the first, whatever its start time.
  world.announce(ComputerToolCallScope::debug(), {kSettledOwner, 1, 1});
  world.announce(ComputerToolCallScope::debug());
  EXPECT_EQ(world.settle(ComputerToolCallScope::debug(), {kSettledOwner, 1, 1}), std::nullopt);
  EXPECT_EQ(SettlerWorld::status(world.settle(ComputerToolCallScope::debug())), "quiet");
  // Used up.
  EXPECT_EQ(world.settle(ComputerToolCallScope::debug()), std::nullopt);
}

TEST(ObservationSettlerTest, ReleasesDropPendingSettlesAndEndRunningOnes) {
  {
    SCOPED_TRACE("released by scope before it starts");
    SettlerWorld world;
    world.announce(settlerTurn("turn-1"));
    auto released = boost::asio::co_spawn(world.io, world.settler.releaseScopes(settlerTurn("turn-1")), boost::asio::use_future);
    world.drive(released);
    EXPECT_EQ(world.settle(settlerTurn("turn-1")), std::nullopt);
  }
  {
    SCOPED_TRACE("released by thread before it starts");
    SettlerWorld world;
    world.announce(settlerTurn("turn-1"));
    world.announce(ComputerToolCallScope::debug());
    const auto turn = settlerTurn("turn-1");
    const auto& runtime = *turn.runtimeTurn();
    auto released = boost::asio::co_spawn(world.io, world.settler.releaseThread(runtime.generation, runtime.threadID),
                                          boost::asio::use_future);
    world.drive(released);
    EXPECT_EQ(world.settle(settlerTurn("turn-1")), std::nullopt);
    EXPECT_EQ(SettlerWorld::status(world.settle(ComputerToolCallScope::debug())), "quiet");
  }
  {
    SCOPED_TRACE("another turn of the thread released while it runs");
    SettlerWorld world;
    world.keepChangingTitle(100ms);
    world.announce(settlerTurn("turn-1"));
    world.announce(settlerTurn("turn-2"));
    auto running = boost::asio::co_spawn(world.io, world.settler.settle(kSettledWindow, kSettledOwner, 900, 12, settlerTurn("turn-1"), false),
                                         boost::asio::use_future);
    foundation::spawnTask(world.io.get_executor(), [&world]() -> boost::asio::awaitable<void> {
      co_await world.clock.sleepFor(600ms);
      co_await world.settler.releaseScopes(settlerTurn("turn-3"));
    }, "settler test step");
    const auto outcome = world.drive(running);
    EXPECT_EQ(SettlerWorld::status(outcome), "sessionReleased");
    EXPECT_NEAR(static_cast<double>(SettlerWorld::elapsed(outcome)), 700.0, 120.0);
    // The pending settle of the other turn stays.
    auto pending = boost::asio::co_spawn(world.io, world.settler.pendingCount(), boost::asio::use_future);
    EXPECT_EQ(world.drive(pending), 1u);
  }
}

TEST(ObservationSettlerTest, ACancelledSettleAnswersCancelledAndLeavesNoObserver) {
  SettlerWorld world;
  world.keepChangingTitle(100ms);
  world.announce(ComputerToolCallScope::debug());
  boost::asio::cancellation_signal cancel;
  auto running = boost::asio::co_spawn(world.io, world.settler.settle(kSettledWindow, kSettledOwner, 900, 12, ComputerToolCallScope::debug(), false),
                                       boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  foundation::spawnTask(world.io.get_executor(), [&]() -> boost::asio::awaitable<void> {
    co_await world.clock.sleepFor(400ms);
    cancel.emit(boost::asio::cancellation_type::terminal);
  }, "settler test step");
  const auto outcome = world.drive(running);
  EXPECT_EQ(SettlerWorld::status(outcome), "cancelled");
  EXPECT_EQ(world.accessibility.observerCount(), 0u);
}

TEST(ObservationInitialDelayTest, WaitsLongerForChromiumRuntimesAndBrowsers) {
  foundation::testing::TemporaryDirectory directory;
  const auto write = [&](const std::filesystem::path& relative, std::string_view text) {
    std::filesystem::create_directories((directory.path() / relative).parent_path());
    std::ofstream(directory.path() / relative) << text;
    return directory.path() / relative;
  };
  const auto plain = write("plain/program", "");
  const auto chromium = write("chromium/program", "");
  write("chromium/v8_context_snapshot.bin", "");
  const auto browserEntry = write("browser.desktop", "[Desktop Entry]\nName=Browser\nMimeType=text/html;x-scheme-handler/http;\n");
  const auto upperEntry = write("upper.desktop", "[Desktop Entry]\nMimeType=x-scheme-handler/HTTP;\n");
  const auto otherGroup = write("other.desktop", "[Desktop Entry]\nName=A\n[Desktop Action x]\nMimeType=x-scheme-handler/http;\n");
  struct Case {
    std::string name;
    std::optional<std::filesystem::path> executable;
    std::optional<std::filesystem::path> entry;
    std::chrono::milliseconds delay;
  };
  const std::vector<Case> cases = {
      {"nothing known", std::nullopt, std::nullopt, 100ms},
      {"an ordinary program", plain, std::nullopt, 100ms},
      {"a Chromium runtime beside the executable", chromium, std::nullopt, 250ms},
      {"an entry that handles http links", plain, browserEntry, 250ms},
      {"the scheme compared exactly", plain, upperEntry, 100ms},
      {"only the main group counts", plain, otherGroup, 100ms},
      {"an entry that cannot be read", plain, directory.path() / "missing.desktop", 100ms},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(observationInitialDelay(testCase.executable, testCase.entry), testCase.delay);
  }
}

}  // namespace
}  // namespace wayfern
