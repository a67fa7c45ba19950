// The settings window resolver on the virtual clock, against a scripted desktop: when the settings
// application comes to the front and which of its windows are on screen are functions of the time.
#include "app/home_settings/system_permissions/macos_system_settings_window_resolver.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "app/windows/accessibility_source/testing/deferred_accessibility_call_lanes.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using ResolverFailure = MacOSSystemSettingsWindowResolutionFailure;
using ResolverConfigurationFailure = MacOSSystemSettingsWindowResolverConfigurationFailure;
using ResolverResolution = std::expected<WindowIdentity, ResolverFailure>;

constexpr const char* kFixtureSettingsIdentity = "org.corvane.SettingsFixture";
constexpr std::int32_t kFixtureSettingsProcess = 4100;

TEST(MacOSSystemSettingsWindowResolverConfigurationTest, ChecksTheTimeOutThenTheIntervalThenBoth) {
  using Configuration = MacOSSystemSettingsWindowResolverConfiguration;
  struct Case {
    std::chrono::nanoseconds timeout;
    std::chrono::nanoseconds interval;
    std::expected<Configuration, ResolverConfigurationFailure> expected;
  };
  const Case cases[] = {
      {3s, 3s, Configuration{3s, 3s}},
      {3s, 50ms, Configuration{3s, 50ms}},
      {0s, 0s, std::unexpected(ResolverConfigurationFailure::nonPositiveTimeout{0s})},
      {-1s, 50ms, std::unexpected(ResolverConfigurationFailure::nonPositiveTimeout{-1s})},
      {3s, 0s, std::unexpected(ResolverConfigurationFailure::nonPositivePollingInterval{0s})},
      {40ms, 50ms, std::unexpected(ResolverConfigurationFailure::pollingIntervalExceedsTimeout{50ms, 40ms})},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(Configuration::make(testCase.timeout, testCase.interval), testCase.expected)
        << testCase.timeout.count() << " / " << testCase.interval.count();
  }
}

OnScreenWindowCandidate settingsCandidate(std::uint32_t windowID, std::int32_t processID = kFixtureSettingsProcess) {
  OnScreenWindowCandidate candidate;
  candidate.identity = {windowID, processID};
  candidate.frame.rect = {100, 100, 760, 560};
  candidate.frame.coordinateSpace = WindowCoordinateSpace::windowServerGlobalTopLeft;
  candidate.isOnScreen = true;
  return candidate;
}

// What the desktop shows at a time since the resolution started.
struct ResolverScript {
  std::function<std::optional<platform::FrontmostApplication>(std::chrono::nanoseconds)> front;
  std::function<std::expected<std::vector<OnScreenWindowCandidate>, OnScreenWindowOrderingFailure>(
      std::chrono::nanoseconds)>
      windows = [](std::chrono::nanoseconds) { return std::vector<OnScreenWindowCandidate>{}; };
  // When the workspace announces an application's activation; without it the resolver has no workspace.
  std::optional<std::chrono::nanoseconds> activationAt = std::nullopt;
};

class ScriptedSettingsDesktop final : public platform::FrontmostApplicationReading,
                                      public OnScreenWindowOrderingSource,
                                      public platform::WorkspaceEvents {
 public:
  ScriptedSettingsDesktop(foundation::VirtualClock& clock, ResolverScript script)
      : clock_(clock), start_(clock.now()), script_(std::move(script)) {}
  // Read as the desktop's is: by waits that a debug build refuses on the main context.
  std::optional<platform::FrontmostApplication> frontmostApplication() override {
    foundation::assertBlockingAllowed("a frontmost application read");
    return script_.front(clock_.now() - start_);
  }
  boost::asio::awaitable<std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>>
  queryOnScreenOrder(std::chrono::nanoseconds, bool requiresFreshQuery) override {
    EXPECT_TRUE(requiresFreshQuery);
    ++queries;
    auto windows = script_.windows(clock_.now() - start_);
    if (!windows) co_return std::unexpected(windows.error());
    co_return OnScreenWindowOrderSnapshot{*windows, {}};
  }
  std::optional<std::int32_t> frontmostApplicationProcessID() override { return std::nullopt; }
  platform::WorkspaceObserverToken addObserver(std::string_view name, platform::WorkspaceNotificationHandler handler) override {
    EXPECT_EQ(name, platform::workspace_notification::didActivateApplication);
    activationHandlers[++lastToken] = std::move(handler);
    return lastToken;
  }
  void removeObserver(platform::WorkspaceObserverToken token) override { activationHandlers.erase(token); }
  void announceActivation() {
    for (const auto& [token, handler] : activationHandlers) {
      handler({std::string(platform::workspace_notification::didActivateApplication), kFixtureSettingsProcess});
    }
  }

  int queries = 0;
  std::map<platform::WorkspaceObserverToken, platform::WorkspaceNotificationHandler> activationHandlers;
  platform::WorkspaceObserverToken lastToken = 0;

 private:
  foundation::VirtualClock& clock_;
  foundation::Clock::TimePoint start_;
  ResolverScript script_;
};

std::optional<platform::FrontmostApplication> settingsInFrontFrom(std::chrono::nanoseconds since, std::chrono::nanoseconds now,
                                                           std::int32_t processID = kFixtureSettingsProcess) {
  if (now < since) return platform::FrontmostApplication{77, "org.example.Editor"};
  return platform::FrontmostApplication{processID, kFixtureSettingsIdentity};
}

struct ResolverOutcome {
  std::optional<ResolverResolution> resolution;
  std::chrono::nanoseconds at{};
  int queries = 0;
};

ResolverOutcome resolveOnScript(ResolverScript script, std::optional<std::chrono::nanoseconds> cancelAt = std::nullopt) {
  boost::asio::io_context io;
  foundation::VirtualClock clock;
  auto activationAt = script.activationAt;
  ScriptedSettingsDesktop desktop(clock, std::move(script));
  // The script outlives the resolver and its reads.
  const std::shared_ptr<platform::FrontmostApplicationReading> frontmost(std::shared_ptr<void>(), &desktop);
  MacOSSystemSettingsWindowResolver resolver(*MacOSSystemSettingsWindowResolverConfiguration::make(3s, 50ms), desktop,
                                             PermissionGuideWindowSelectionPolicy{0}, frontmost,
                                             testing::deferredAccessibilityCallLanes(io.get_executor())(),
                                             kFixtureSettingsIdentity, clock, activationAt ? &desktop : nullptr);
  const auto start = clock.now();
  ResolverOutcome outcome;
  boost::asio::cancellation_signal cancel;
  boost::asio::co_spawn(io, resolver.resolveSettingsWindow(),
                        boost::asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr error, ResolverResolution result) {
                          if (error) std::rethrow_exception(error);
                          outcome.resolution = std::move(result);
                          outcome.at = clock.now() - start;
                        }));
  io.poll();
  while (!outcome.resolution && clock.now() - start < 5s) {
    if (cancelAt && clock.now() - start >= *cancelAt) {
      cancel.emit(boost::asio::cancellation_type::terminal);
      cancelAt.reset();
      io.poll();
      continue;
    }
    if (activationAt && clock.now() - start >= *activationAt) {
      desktop.announceActivation();
      activationAt.reset();
      io.poll();
      continue;
    }
    clock.advance(10ms, [&] { io.poll(); });
  }
  outcome.queries = desktop.queries;
  EXPECT_TRUE(desktop.activationHandlers.empty()) << "the resolver left its activation observer behind";
  return outcome;
}

TEST(MacOSSystemSettingsWindowResolverTest, TheFrontmostApplicationIsReadOnTheBlockingLaneNotOnTheMainContext) {
  boost::asio::io_context io;
  const auto working = boost::asio::make_work_guard(io);
  foundation::VirtualClock clock;
  ScriptedSettingsDesktop desktop(clock, {[](auto now) { return settingsInFrontFrom(0s, now); },
                                          [](auto) { return std::vector<OnScreenWindowCandidate>{settingsCandidate(31)}; }});
  const std::shared_ptr<platform::FrontmostApplicationReading> frontmost(std::shared_ptr<void>(), &desktop);
  foundation::BlockingExecutor pool;
  MacOSSystemSettingsWindowResolver resolver(*MacOSSystemSettingsWindowResolverConfiguration::make(3s, 50ms), desktop,
                                             PermissionGuideWindowSelectionPolicy{0}, frontmost,
                                             blockingAccessibilityCallLanes(pool)(), kFixtureSettingsIdentity, clock);
  // On a strand, checked as the main context is.
  auto resolution =
      boost::asio::co_spawn(boost::asio::make_strand(io), resolver.resolveSettingsWindow(), boost::asio::use_future);
  EXPECT_EQ(foundation::testing::waitOnIoContext(io, std::move(resolution), kWaitLimit, "the resolver"),
            (ResolverResolution{WindowIdentity{31, kFixtureSettingsProcess}}));
}

TEST(MacOSSystemSettingsWindowResolverTest, ReturnsTheWindowOnTheFirstLookAfterItIsShown) {
  const auto outcome = resolveOnScript({[](auto now) { return settingsInFrontFrom(1s, now); },
                                [](auto now) {
                                  std::vector<OnScreenWindowCandidate> windows{settingsCandidate(9, 77)};
                                  if (now >= 1200ms) windows.push_back(settingsCandidate(31));
                                  return windows;
                                }});
  ASSERT_TRUE(outcome.resolution);
  EXPECT_EQ(*outcome.resolution, (ResolverResolution{WindowIdentity{31, kFixtureSettingsProcess}}));
  EXPECT_EQ(outcome.at, 1200ms);
  EXPECT_EQ(outcome.queries, 5) << "one fresh order per look from 1 s to 1.2 s";
}

TEST(MacOSSystemSettingsWindowResolverTest, AnActivationBringsTheNextLookAtOnceAndTheIntervalStillServes) {
  // In front with its window from 1.02 s, between two looks of the interval (1 s and 1.05 s).
  const auto inFrontAt1020 = [](auto now) { return settingsInFrontFrom(1020ms, now); };
  const auto windowFrom1020 = [](auto now) {
    std::vector<OnScreenWindowCandidate> windows;
    if (now >= 1020ms) windows.push_back(settingsCandidate(31));
    return windows;
  };
  struct Case {
    const char* name;
    std::optional<std::chrono::nanoseconds> activationAt;
    std::chrono::nanoseconds foundAt;
  };
  const Case cases[] = {
      {"announced as it comes to the front", 1020ms, 1020ms},
      {"announced before its window shows: the interval's look finds it", 500ms, 1050ms},
  };
  for (const auto& [name, activationAt, foundAt] : cases) {
    SCOPED_TRACE(name);
    const auto outcome = resolveOnScript({inFrontAt1020, windowFrom1020, activationAt});
    ASSERT_TRUE(outcome.resolution);
    EXPECT_EQ(*outcome.resolution, (ResolverResolution{WindowIdentity{31, kFixtureSettingsProcess}}));
    EXPECT_EQ(outcome.at, foundAt);
  }
}

TEST(MacOSSystemSettingsWindowResolverTest, EndsWithTheCaseOfWhatWentWrong) {
  struct Case {
    const char* name;
    ResolverScript script;
    ResolverResolution expected;
    std::chrono::nanoseconds at;
  };
  const std::vector<Case> cases = {
      {"never in front", {[](auto now) { return settingsInFrontFrom(1h, now); }},
       std::unexpected(ResolverFailure::settingsApplicationDidNotActivate{kFixtureSettingsIdentity}), 3s},
      {"no application in front at all", {[](auto) { return std::optional<platform::FrontmostApplication>(); }},
       std::unexpected(ResolverFailure::settingsApplicationDidNotActivate{kFixtureSettingsIdentity}), 3s},
      {"in front without a window, then another application",
       {[](auto now) { return now < 1s ? settingsInFrontFrom(500ms, now) : settingsInFrontFrom(1h, now); }},
       std::unexpected(ResolverFailure::settingsWindowUnavailable{kFixtureSettingsProcess}), 3s},
      {"two ordinary windows",
       {[](auto now) { return settingsInFrontFrom(0s, now); },
        [](auto) { return std::vector<OnScreenWindowCandidate>{settingsCandidate(40), settingsCandidate(12)}; }},
       std::unexpected(ResolverFailure::candidateConflict{
           kFixtureSettingsProcess, {WindowIdentity{12, kFixtureSettingsProcess}, WindowIdentity{40, kFixtureSettingsProcess}}}),
       0s},
      {"a process id below 1", {[](auto now) { return settingsInFrontFrom(200ms, now, 0); }},
       std::unexpected(ResolverFailure::settingsApplicationProcessInvalid{0}), 200ms},
      {"no window order",
       {[](auto now) { return settingsInFrontFrom(0s, now); },
        [](auto) -> std::expected<std::vector<OnScreenWindowCandidate>, OnScreenWindowOrderingFailure> {
          return std::unexpected(OnScreenWindowOrderingFailure::queryUnavailable{});
        }},
       std::unexpected(ResolverFailure::windowOrdering{OnScreenWindowOrderingFailure::queryUnavailable{}}), 0s},
  };
  for (const auto& testCase : cases) {
    const auto outcome = resolveOnScript(testCase.script);
    ASSERT_TRUE(outcome.resolution) << testCase.name;
    EXPECT_EQ(*outcome.resolution, testCase.expected) << testCase.name;
    EXPECT_EQ(outcome.at, testCase.at) << testCase.name;
  }
}

TEST(MacOSSystemSettingsWindowResolverTest, CancellingTheTaskEndsItDuringTheSleep) {
  const auto outcome = resolveOnScript({[](auto now) { return settingsInFrontFrom(1h, now); }}, 1s);
  ASSERT_TRUE(outcome.resolution);
  EXPECT_EQ(*outcome.resolution, (ResolverResolution{std::unexpected(ResolverFailure::cancelled{})}));
  EXPECT_EQ(outcome.at, 1s);
}

}  // namespace
}  // namespace wayfern
