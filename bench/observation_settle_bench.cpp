// The settle after a click on an idle target, on the real accessibility bus: the desktop target
// program's "Press me" button is clicked (its label changes, nothing else happens), the settler waits
// for the application's notifications to fall quiet, and the figure is how long after the quiet window
// (250 ms past the last notification heard, or past the settle's start when none came after it) the
// settle answered. A second observer of the same notifications stamps each one as it is delivered.
// Goal: median under 20 ms. The benchmark starts a display of its own (Xvfb + openbox + accessibility bus).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/computer_use/observation/settler/observation_initial_delay.hpp"
#include "app/computer_use/observation/settler/observation_settler.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace {

using SettleBenchClock = std::chrono::steady_clock;

[[noreturn]] void settleBenchFailed(const std::string& what) {
  std::cerr << "observation settle benchmark: " << what << "\n";
  std::abort();
}

struct SettleBenchDesktop {
  platform::testing::PostedWork posted;
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::shared_ptr<platform::X11Desktop> desktop;
  std::unique_ptr<platform::AtspiAccessibilityClient> client;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target;
  std::uint32_t window = 0;
  platform::DesktopPoint button;
};

// The centre of the first element with this role and title, breadth first from the application.
std::optional<platform::DesktopPoint> centreOf(platform::AccessibilityClient& client, std::int32_t processID,
                                               std::string_view role, std::string_view title) {
  std::deque<platform::AccessibilityElement> queue{client.applicationElement(processID)};
  for (int visited = 0; !queue.empty() && visited < 2000; ++visited) {
    const auto element = queue.front();
    queue.pop_front();
    if (client.copyAttributeValue(element, "AXRole") == platform::AccessibilityValue::string(std::string(role)) &&
        client.copyAttributeValue(element, "AXTitle") == platform::AccessibilityValue::string(std::string(title))) {
      const auto position = client.copyAttributeValue(element, "AXPosition");
      const auto size = client.copyAttributeValue(element, "AXSize");
      const auto* point = position ? position->as<platform::DesktopPoint>() : nullptr;
      const auto* extent = size ? size->as<platform::AccessibilitySize>() : nullptr;
      if (point == nullptr || extent == nullptr) return std::nullopt;
      return platform::DesktopPoint{point->x + extent->width / 2, point->y + extent->height / 2};
    }
    const auto children = client.copyAttributeValue(element, "AXChildren");
    if (!children) continue;
    for (const auto& child : children->elementArray().value_or(std::vector<platform::AccessibilityElement>{})) {
      queue.push_back(child);
    }
  }
  return std::nullopt;
}

SettleBenchDesktop& settleBenchDesktop() {
  static const std::unique_ptr<SettleBenchDesktop> prepared = [] {
    auto bench = std::make_unique<SettleBenchDesktop>();
    auto session = platform::testing::DesktopSession::start();
    if (!session) settleBenchFailed(session.error());
    bench->session = std::move(*session);
    platform::X11DesktopOptions options;
    options.displayName = bench->session->displayName();
    options.post = bench->posted.poster();
    auto desktop = platform::X11Desktop::open(std::move(options));
    if (!desktop) settleBenchFailed(desktop.error().describe());
    bench->desktop = std::move(*desktop);
    auto client = platform::AtspiAccessibilityClient::open({bench->session->sessionBusAddress(), bench->session->displayName(),
                                                            bench->posted.poster(), bench->desktop.get(), bench->desktop.get(),
                                                            std::chrono::seconds(5)});
    if (!client) settleBenchFailed(client.error());
    bench->client = std::move(*client);
    auto target = platform::testing::DesktopTargetProgram::start(*bench->session);
    if (!target) settleBenchFailed(target.error());
    bench->target = std::move(*target);
    const auto window = bench->target->openWindow("main", "Target main");
    if (!window) settleBenchFailed(window.error());
    bench->window = *window;
    std::optional<platform::DesktopPoint> button;
    bench->posted.runUntil([&] { return (button = centreOf(*bench->client, bench->target->processID(), "AXButton", "Press me")).has_value(); },
                           std::chrono::seconds(20), std::chrono::milliseconds(50));
    if (!button) settleBenchFailed("the button never showed in the tree");
    bench->button = *button;
    return bench;
  }();
  return *prepared;
}

void clickAt(SettleBenchDesktop& bench, platform::DesktopPoint point) {
  auto run = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xdotool"),
                                           {"mousemove", std::to_string(static_cast<int>(point.x)),
                                            std::to_string(static_cast<int>(point.y)), "click", "1"},
                                           bench.session->clientEnvironment());
  if (!run) settleBenchFailed("xdotool cannot be started: " + run.error().describe());
  const auto ended = run->waitForExit(std::chrono::seconds(10));
  if (!ended || !*ended) settleBenchFailed("xdotool did not end");
}

double medianMilliseconds(std::vector<SettleBenchClock::duration> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : std::chrono::duration<double, std::milli>(samples[samples.size() / 2]).count();
}

void SettleAfterClickOnIdleTarget(benchmark::State& state) {
  auto& bench = settleBenchDesktop();
  boost::asio::io_context io;
  // Polled between waits: it must not stop when it runs out of work.
  auto keepPolled = boost::asio::make_work_guard(io);
  foundation::BlockingExecutor blocking(2);
  foundation::SystemClock clock;
  const auto processID = bench.target->processID();
  const auto process = platform::readProcessInstanceIdentity(processID);
  if (!process) settleBenchFailed("the target's identity cannot be read");
  wayfern::MacOSComputerObservationSettler settler(
      io.get_executor(), {*bench.client, *bench.desktop, clock, blocking, platform::readProcessInstanceIdentity,
                          wayfern::observationInitialDelayOfProcess});

  // The stamps of every notification the settler also listens to, as they are delivered.
  std::mutex heardMutex;
  std::vector<SettleBenchClock::time_point> heard;
  const auto application = bench.client->applicationElement(processID);
  const auto recorder = bench.client->createObserver(processID, [&](const platform::AccessibilityNotification&) {
    const std::lock_guard lock(heardMutex);
    heard.push_back(SettleBenchClock::now());
  });
  if (!recorder) settleBenchFailed("no observer");
  for (const auto* name : {"AXTitleChanged", "AXLayoutChanged", "AXFocusedWindowChanged", "AXFocusedUIElementChanged",
                           "AXElementBusyChanged", "AXMenuOpened", "AXSheetCreated", "AXWindowCreated", "AXCreated",
                           "AXUIElementDestroyed"}) {
    (void)bench.client->addNotification(*recorder, application, name);
  }

  std::vector<SettleBenchClock::duration> lateness;
  std::int64_t notificationsHeard = 0;
  for (auto _ : state) {
    auto registering = boost::asio::co_spawn(io, settler.registerSettle(wayfern::ComputerToolCallScope::debug(), *process),
                                             boost::asio::use_future);
    bench.posted.runUntil([&] { io.poll(); return registering.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                          std::chrono::seconds(5), std::chrono::milliseconds(1));
    clickAt(bench, bench.button);
    {
      const std::lock_guard lock(heardMutex);
      heard.clear();
    }
    const auto started = SettleBenchClock::now();
    auto settling = boost::asio::co_spawn(io, settler.settle(bench.window, processID, process->startSeconds,
                                                             process->startMicroseconds, wayfern::ComputerToolCallScope::debug(), false),
                                          boost::asio::use_future);
    const bool answered = bench.posted.runUntil(
        [&] { io.poll(); return settling.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(10), std::chrono::milliseconds(1));
    const auto ended = SettleBenchClock::now();
    if (!answered) settleBenchFailed("the settle never answered");
    const auto outcome = settling.get();
    const auto* status = outcome ? outcome->findString("status") : nullptr;
    if (status == nullptr || *status != "quiet") {
      settleBenchFailed("the settle answered " + (status != nullptr ? *status : std::string("nothing")));
    }
    const std::lock_guard lock(heardMutex);
    notificationsHeard += static_cast<std::int64_t>(heard.size());
    const auto last = heard.empty() ? started : std::max(started, heard.back());
    lateness.push_back(ended - last - wayfern::MacOSComputerObservationSettler::kQuietWindow);
  }
  bench.client->destroyObserver(*recorder);
  state.counters["figure_us"] = medianMilliseconds(lateness) * 1000;
  state.counters["notifications_per_settle"] = static_cast<double>(notificationsHeard) / static_cast<double>(lateness.size());
}
BENCHMARK(SettleAfterClickOnIdleTarget)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
