// The settle after a click on an idle target, on the real accessibility bus. Two targets: the desktop
// target program's "Press me" button is clicked (its label changes, nothing else happens), and a click
// lands in the document of a Debian editor (mousepad, GTK 3) on the spot where its caret already is
// (nothing changes at all). The settler waits for the application's notifications to fall quiet; a
// second observer of the same notifications stamps each one as it is delivered.
// Figures: for the target program, how long after the quiet window (250 ms past the last notification
// heard, or past the settle's start when none came after it) the settle answered, goal: median under
// 20 ms; for the editor, the whole settle from its start to its answer, goal: median under 270 ms
// (the quiet window and the same 20 ms). Each beside its floor (baseline_us): a bare timer of the quiet
// window on the same context and loop, after each settle. The benchmark starts a display of its own
// (Xvfb + openbox + accessibility bus).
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
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_future.hpp>

#include "app/computer_use/observation/settler/observation_initial_delay.hpp"
#include "app/computer_use/observation/settler/observation_settler.hpp"
#include "bench/short_run.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/temporary_directory.hpp"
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
  // One of the two runs the clicked window.
  std::unique_ptr<platform::testing::DesktopTargetProgram> target;
  std::optional<platform::ChildProcess> editor;
  foundation::testing::TemporaryDirectory editorHome;
  std::int32_t processID = 0;
  std::uint32_t window = 0;
  // Where the clicks land, in screen coordinates.
  platform::DesktopPoint clicked;
};

// A display with the accessibility bus, the window server and the accessibility client over it.
std::unique_ptr<SettleBenchDesktop> startSettleBenchDesktop() {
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
  return bench;
}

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
    auto bench = startSettleBenchDesktop();
    auto target = platform::testing::DesktopTargetProgram::start(*bench->session);
    if (!target) settleBenchFailed(target.error());
    bench->target = std::move(*target);
    bench->processID = bench->target->processID();
    const auto window = bench->target->openWindow("main", "Target main");
    if (!window) settleBenchFailed(window.error());
    bench->window = *window;
    std::optional<platform::DesktopPoint> button;
    bench->posted.runUntil([&] { return (button = centreOf(*bench->client, bench->target->processID(), "AXButton", "Press me")).has_value(); },
                           std::chrono::seconds(20), std::chrono::milliseconds(50));
    if (!button) settleBenchFailed("the button never showed in the tree");
    bench->clicked = *button;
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

// mousepad with a home of its own, its window on screen and in the accessibility tree, the clicks aimed
// into its document.
SettleBenchDesktop& editorBenchDesktop() {
  static const std::unique_ptr<SettleBenchDesktop> prepared = [] {
    auto bench = startSettleBenchDesktop();
    const auto home = bench->editorHome.path();
    std::vector<std::string> environment;
    for (auto& entry : bench->session->clientEnvironment()) {
      if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_")) environment.push_back(std::move(entry));
    }
    for (const auto& [name, place] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
                                      {"XDG_CACHE_HOME", "/cache"}, {"XDG_RUNTIME_DIR", "/runtime"}}) {
      std::filesystem::create_directories(home.string() + place);
      std::filesystem::permissions(home.string() + place, std::filesystem::perms::owner_all);
      environment.push_back(std::string(name) + "=" + home.string() + place);
    }
    auto editor = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/mousepad"), {}, environment,
                                                platform::ProcessGroup::own);
    if (!editor) settleBenchFailed("mousepad cannot be started: " + editor.error().describe());
    editor->closeStandardError();
    bench->processID = editor->processID();
    bench->editor.emplace(std::move(*editor));
    std::optional<platform::DesktopRect> frame;
    bench->posted.runUntil(
        [&] {
          for (const auto& record : bench->desktop->copyOnScreenWindowList().value_or(platform::WindowRecordList{})) {
            const auto* owner = record.find(platform::window_record_key::ownerPID);
            const auto* bounds = record.find(platform::window_record_key::bounds);
            if (owner == nullptr || owner->integerValue() != bench->processID || bounds == nullptr) continue;
            bench->window = static_cast<std::uint32_t>(*record.find(platform::window_record_key::windowNumber)->integerValue());
            frame = platform::rectFromBoundsRecord(*bounds);
          }
          return frame.has_value();
        },
        std::chrono::seconds(30), std::chrono::milliseconds(50));
    if (!frame) settleBenchFailed("mousepad showed no window");
    const bool accessible = bench->posted.runUntil(
        [&] {
          const auto windows = bench->client->copyAttributeValue(bench->client->applicationElement(bench->processID), "AXWindows");
          return windows && !windows->elementArray().value_or(std::vector<platform::AccessibilityElement>{}).empty();
        },
        std::chrono::seconds(30), std::chrono::milliseconds(50));
    if (!accessible) settleBenchFailed("mousepad never showed in the accessibility tree");
    bench->clicked = {frame->x + 200, frame->y + 200};
    // The caret goes to the clicked spot once; the measured clicks after it change nothing.
    clickAt(*bench, bench->clicked);
    return bench;
  }();
  return *prepared;
}

double medianMilliseconds(std::vector<SettleBenchClock::duration> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : std::chrono::duration<double, std::milli>(samples[samples.size() / 2]).count();
}

// One settle after each click, its start and answer and the last notification heard before the answer.
struct SettleAfterClick {
  SettleBenchClock::time_point started;
  SettleBenchClock::time_point answered;
  std::optional<SettleBenchClock::time_point> lastHeard;
  std::size_t notificationsHeard = 0;
  // The floor beside it: a bare timer of the quiet window on the same context, turned by the same loop,
  // from its start to its answer.
  SettleBenchClock::duration bareQuietWindow{};
};

SettleBenchClock::duration bareQuietWindow(SettleBenchDesktop& bench, boost::asio::io_context& io) {
  boost::asio::steady_timer timer(io, wayfern::MacOSComputerObservationSettler::kQuietWindow);
  bool fired = false;
  const auto started = SettleBenchClock::now();
  timer.async_wait([&](const boost::system::error_code&) { fired = true; });
  bench.posted.runUntil(
      [&] {
        io.poll();
        return fired;
      },
      std::chrono::seconds(5), std::chrono::milliseconds(1));
  return SettleBenchClock::now() - started;
}

std::vector<SettleAfterClick> settleAfterClicks(SettleBenchDesktop& bench, benchmark::State& state) {
  boost::asio::io_context io;
  // Polled between waits: it must not stop when it runs out of work.
  auto keepPolled = boost::asio::make_work_guard(io);
  foundation::BlockingExecutor blocking(2);
  foundation::SystemClock clock;
  const auto processID = bench.processID;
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

  std::vector<SettleAfterClick> settles;
  for (auto _ : state) {
    auto registering = boost::asio::co_spawn(io, settler.registerSettle(wayfern::ComputerToolCallScope::debug(), *process),
                                             boost::asio::use_future);
    bench.posted.runUntil([&] { io.poll(); return registering.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                          std::chrono::seconds(5), std::chrono::milliseconds(1));
    clickAt(bench, bench.clicked);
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
    settles.push_back({started, ended, heard.empty() ? std::nullopt : std::optional(heard.back()), heard.size(),
                       bareQuietWindow(bench, io)});
  }
  bench.client->destroyObserver(*recorder);
  return settles;
}

double notificationsPerSettle(const std::vector<SettleAfterClick>& settles) {
  std::size_t heard = 0;
  for (const auto& settle : settles) heard += settle.notificationsHeard;
  return settles.empty() ? 0 : static_cast<double>(heard) / static_cast<double>(settles.size());
}

void SettleAfterClickOnIdleTarget(benchmark::State& state) {
  const auto settles = settleAfterClicks(settleBenchDesktop(), state);
  std::vector<SettleBenchClock::duration> lateness;
  std::vector<SettleBenchClock::duration> bareLateness;
  for (const auto& settle : settles) {
    const auto last = std::max(settle.started, settle.lastHeard.value_or(settle.started));
    lateness.push_back(settle.answered - last - wayfern::MacOSComputerObservationSettler::kQuietWindow);
    bareLateness.push_back(settle.bareQuietWindow - wayfern::MacOSComputerObservationSettler::kQuietWindow);
  }
  state.counters["figure_us"] = medianMilliseconds(lateness) * 1000;
  state.counters["baseline_us"] = medianMilliseconds(bareLateness) * 1000;
  state.counters["notifications_per_settle"] = notificationsPerSettle(settles);
}
BENCHMARK(SettleAfterClickOnIdleTarget)->Iterations(wayfern::bench::measuredOrShort(20))->Unit(benchmark::kMillisecond);

void SettleAfterAnInertClickInAGtk3Editor(benchmark::State& state) {
  const auto settles = settleAfterClicks(editorBenchDesktop(), state);
  std::vector<SettleBenchClock::duration> whole;
  std::vector<SettleBenchClock::duration> bare;
  for (const auto& settle : settles) {
    whole.push_back(settle.answered - settle.started);
    bare.push_back(settle.bareQuietWindow);
  }
  state.counters["figure_us"] = medianMilliseconds(whole) * 1000;
  state.counters["baseline_us"] = medianMilliseconds(bare) * 1000;
  state.counters["notifications_per_settle"] = notificationsPerSettle(settles);
}
BENCHMARK(SettleAfterAnInertClickInAGtk3Editor)
    ->Iterations(wayfern::bench::measuredOrShort(20))
    ->Unit(benchmark::kMillisecond);

}  // namespace
