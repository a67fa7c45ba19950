// The window observation controller end to end on X11 (a display of the benchmark's own with the
// accessibility bus, the desktop target's windows, controllers from the application's factory):
// - the time from the desktop layer receiving the target window's ConfigureNotify to the controller's
//   first snapshot event carrying the new frame, median and p99. The first such snapshot comes from
//   the window server's native notification path, which waits for no tick; the accessibility
//   source's 50 ms geometry coalescing and the 50 ms polling and sampling ticks only add later
//   snapshots, which are not timed, so their intervals are excluded by construction; beside it, the same
//   notification posted bare to the main thread;
// - the process's CPU time while 20 controllers observe 20 windows that sit still, as a share of one
//   core, beside the same process with the windows open before any controller starts.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/observation_factory/mac_os_window_observation_controller_factory.hpp"
#include "app/windows/observation_factory/testing/accessible_window.hpp"
#include "bench/configure_notify_stamps.hpp"
#include "bench/short_run.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace {

using namespace std::chrono_literals;
using wayfern::WindowObservationControllerEvent;

[[noreturn]] void controllerBenchFailed(const std::string& what) {
  std::cerr << "window observation controller benchmark: " << what << "\n";
  std::abort();
}

// The frame x values a snapshot's geometry claims, whether the sources agree or not.
std::vector<double> claimedFrameXs(const wayfern::WindowSnapshot& snapshot) {
  using Geometry = wayfern::WindowFact<wayfern::WindowGeometry>;
  std::vector<double> xs;
  if (const auto* known = std::get_if<Geometry::known>(&snapshot.geometry.value)) {
    xs.push_back(known->candidate.value.frame.rawValue.x);
  } else if (const auto* conflicted = std::get_if<Geometry::conflicted>(&snapshot.geometry.value)) {
    for (const auto& candidate : conflicted->candidates) xs.push_back(candidate.value.frame.rawValue.x);
  }
  return xs;
}

// What one controller's consumer saw, with when; shared with the benchmark's thread.
struct ControllerSnapshots {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<std::vector<double>, std::int64_t>> snapshots;  // (claimed frame xs, steady ns)
  bool ended = false;
};

boost::asio::awaitable<void> readControllerSnapshots(std::shared_ptr<wayfern::WindowObservationController> controller,
                                                     std::shared_ptr<ControllerSnapshots> seen) {
  auto stream = co_await controller->start();
  if (!stream) controllerBenchFailed("the controller did not start");
  while (auto event = co_await stream->next()) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto* snapshot = std::get_if<WindowObservationControllerEvent::snapshot>(&event->value);
    if (snapshot == nullptr) continue;
    std::lock_guard lock(seen->mutex);
    seen->snapshots.emplace_back(claimedFrameXs(snapshot->value), now);
    seen->arrived.notify_all();
  }
  std::lock_guard lock(seen->mutex);
  seen->ended = true;
  seen->arrived.notify_all();
}

// A desktop session with the accessibility bus, the target program, and the application's stack over
// it: the X11 desktop and the AT-SPI client posting to a main thread of their own, the factory.
class ObservedDesktop {
 public:
  ObservedDesktop() {
    auto started = platform::testing::DesktopSession::start();
    if (!started) controllerBenchFailed(started.error());
    session_ = std::move(*started);
    const platform::MainContextPost post = [this](std::function<void()> work) { boost::asio::post(io_, std::move(work)); };
    auto desktop = platform::X11Desktop::open({session_->displayName(), 2s, post, {}, {"", "", std::nullopt}});
    if (!desktop) controllerBenchFailed(desktop.error().describe());
    desktop_ = std::move(*desktop);
    auto client = platform::AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), post, desktop_.get(), desktop_.get(), 5s});
    if (!client) controllerBenchFailed(client.error());
    accessibility_ = std::move(*client);
    auto factory = wayfern::MacOSWindowObservationControllerFactory::make(
        {io_.get_executor(), clock_, blocking_, std::make_shared<wayfern::ScreenDesktopTopologyProvider>(desktop_),
         *accessibility_, wayfern::blockingAccessibilityCallLanes(blocking_), desktop_, desktop_, desktop_, desktop_},
        50ms, 50ms, 50ms);
    if (!factory) controllerBenchFailed("the factory could not be made");
    factory_ = std::move(*factory);
    auto target = platform::testing::DesktopTargetProgram::start(*session_);
    if (!target) controllerBenchFailed(target.error());
    target_ = std::move(*target);
    std::promise<void> ranOut;
    drained_ = ranOut.get_future();
    mainThread_ = std::thread([this, ranOut = std::move(ranOut)]() mutable {
      io_.run();
      ranOut.set_value();
    });
  }
  ~ObservedDesktop() {
    std::promise<void> stopped;
    boost::asio::post(io_, [&] {
      for (auto& controller : controllers_) controller->stop();
      readings_.clear();
      controllers_.clear();
      factory_.reset();
      stopped.set_value();
    });
    stopped.get_future().wait();
    // The completions still queued hold sources whose teardown posts to the blocking executor: they run
    // out here, before that executor goes, unless something keeps the main thread busy past the deadline.
    work_.reset();
    if (drained_.wait_for(5s) != std::future_status::ready) {
      std::cerr << "window observation controller benchmark: the main thread did not run out of work\n";
      io_.stop();
    }
    mainThread_.join();
  }

  platform::testing::DesktopTargetProgram& target() { return *target_; }
  platform::X11Desktop& desktop() { return *desktop_; }
  void postToMain(std::function<void()> work) { boost::asio::post(io_, std::move(work)); }

  // Opens a window of the target and waits until it is on the accessibility bus as well as mapped: the
  // target's application registers there a little after its first window maps.
  std::uint32_t openWindow(const std::string& name, bool small) {
    const auto window = target_->openWindow(name, "Target " + name, small);
    if (!window) controllerBenchFailed(window.error());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!wayfern::testing::windowIsOnAccessibilityBus(*accessibility_, target_->processID(), *window)) {
      if (std::chrono::steady_clock::now() > deadline) controllerBenchFailed("window " + name + " never reached the bus");
      std::this_thread::sleep_for(5ms);
    }
    return *window;
  }

  // Starts a controller on the window; its snapshots land in the result.
  std::shared_ptr<ControllerSnapshots> observe(std::uint32_t window) {
    auto seen = std::make_shared<ControllerSnapshots>();
    std::promise<void> made;
    boost::asio::post(io_, [&] {
      auto controller = factory_->makeController({window, target_->processID()});
      readings_.emplace_back(io_.get_executor(), readControllerSnapshots(controller, seen));
      controllers_.push_back(std::move(controller));
      made.set_value();
    });
    made.get_future().wait();
    std::unique_lock lock(seen->mutex);
    const bool known = seen->arrived.wait_for(lock, 10s, [&] {
      return !seen->snapshots.empty() && seen->snapshots.back().first.size() == 1;
    });
    if (!known) controllerBenchFailed("the controller never agreed on the window's frame");
    return seen;
  }

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  foundation::SystemClock clock_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::AtspiAccessibilityClient> accessibility_;
  // Ends before the accessibility client and the desktop layer: a controller's start still running on it
  // when the benchmark ends calls them (it crashed on a client already gone when the start came late).
  foundation::BlockingExecutor blocking_;
  std::shared_ptr<wayfern::MacOSWindowObservationControllerFactory> factory_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
  std::vector<std::shared_ptr<wayfern::WindowObservationController>> controllers_;
  std::vector<foundation::OwnedTask<void>> readings_;
  std::future<void> drained_;
  std::thread mainThread_;
};

// Beside each snapshot, the same notification posted bare from the desktop layer's reader to the main
// thread: the floor of that path.
void BM_ConfigureNotifyToControllerSnapshot(benchmark::State& state) {
  ObservedDesktop observed;
  const auto window = observed.openWindow("main", false);
  const auto seen = observed.observe(window);
  wayfern::bench::ConfigureNotifyStamps stamps(
      [&observed](std::function<void()> work) { observed.postToMain(std::move(work)); });
  stamps.watch(window);
  auto& desktop = observed.desktop();
  const std::int32_t connection = desktop.mainConnectionID();
  for (const auto eventType : {platform::kWindowMovedNotification, platform::kWindowResizedNotification}) {
    desktop.registerNotify(connection, &wayfern::bench::ConfigureNotifyStamps::record, eventType, stamps.data());
  }

  std::vector<double> latencies;
  std::vector<double> bareHops;
  int step = 0;
  for (auto _ : state) {
    // Moves at varying offsets from the polling ticks, as a person's would come.
    std::this_thread::sleep_for(std::chrono::microseconds((step * 7919) % 50000));
    // A new place each time, so that a late snapshot of an earlier move is never taken for this one's.
    const int x = 100 + 5 * (step % 40);
    ++step;
    std::size_t before = 0;
    {
      std::lock_guard lock(seen->mutex);
      before = seen->snapshots.size();
    }
    stamps.reset();
    if (!observed.target().expectOk("move main " + std::to_string(x) + " 120")) {
      controllerBenchFailed("the target did not move");
    }
    std::unique_lock lock(seen->mutex);
    std::optional<std::int64_t> snapshotAt;
    const bool moved = seen->arrived.wait_for(lock, 2s, [&] {
      const auto configuredAt = stamps.received();
      if (!stamps.bothStamped()) return false;
      for (auto index = before; index < seen->snapshots.size(); ++index) {
        if (seen->snapshots[index].second >= configuredAt && std::ranges::find(seen->snapshots[index].first, x) != seen->snapshots[index].first.end()) {
          snapshotAt = seen->snapshots[index].second;
          return true;
        }
      }
      return false;
    });
    if (!moved) controllerBenchFailed("no snapshot with the move to " + std::to_string(x));
    latencies.push_back(static_cast<double>(*snapshotAt - stamps.received()) / 1000.0);
    bareHops.push_back(static_cast<double>(stamps.postedRan() - stamps.received()) / 1000.0);
  }
  for (const auto eventType : {platform::kWindowMovedNotification, platform::kWindowResizedNotification}) {
    desktop.removeNotify(connection, &wayfern::bench::ConfigureNotifyStamps::record, eventType, stamps.data());
  }

  wayfern::bench::setConfigureNotifyCounters(state, std::move(latencies), std::move(bareHops));
}
BENCHMARK(BM_ConfigureNotifyToControllerSnapshot)
    ->Iterations(wayfern::bench::measuredOrShort(200))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The process's CPU time over five seconds as a share of one core.
double idleCorePercentOverFiveSeconds() {
  const auto cpuBefore = processCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(5s);
  const auto cpu = processCpuSeconds() - cpuBefore;
  const auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  return 100.0 * cpu / wall;
}

// The whole process (controllers, sources, the X11 desktop's readers, the AT-SPI client) over five
// seconds in which the 20 observed windows do not change; beside the same process with the same 20
// windows open before any controller starts (the baseline).
void BM_IdleControllersOn20Windows(benchmark::State& state) {
  ObservedDesktop observed;
  std::vector<std::uint32_t> windows;
  for (int index = 0; index < 20; ++index) windows.push_back(observed.openWindow("w" + std::to_string(index), true));
  std::this_thread::sleep_for(1s);
  state.counters["no_controllers_core_percent"] = idleCorePercentOverFiveSeconds();
  std::vector<std::shared_ptr<ControllerSnapshots>> controllers;
  for (const auto window : windows) controllers.push_back(observed.observe(window));
  // Lets the start-up reads and the windows' first notifications settle.
  std::this_thread::sleep_for(1s);
  for (auto _ : state) state.counters["core_percent"] = idleCorePercentOverFiveSeconds();
  for (const auto& seen : controllers) {
    std::lock_guard lock(seen->mutex);
    if (seen->ended) controllerBenchFailed("a controller ended while its window sat still");
  }
}
BENCHMARK(BM_IdleControllersOn20Windows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
