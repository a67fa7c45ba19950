// The window-server observation source. On X11 (a display of the benchmark's own, the desktop target's
// window): the time from the desktop layer receiving a window's ConfigureNotify to the source's
// `observed` event reaching the stream's consumer, median and p99, with the native notification path
// (which must not wait for the 50 ms tick) and, as its baseline, with polling alone (where the tick is
// the cause, half an interval on average); each beside the same notification posted bare from the
// desktop layer's reader to the main thread, the floor of that path. On the simulated desktop: one
// polling tick's cost for 32 observed windows against 1, timed side by side.
#include <benchmark/benchmark.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/windows/window_server_source/cg_window_server_observation_source.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "bench/configure_notify_stamps.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace {

using namespace std::chrono_literals;
using wayfern::CGWindowServerObservationSource;
using wayfern::WindowIdentity;
using wayfern::WindowObservationEvent;

[[noreturn]] void sourceBenchFailed(const std::string& what) {
  std::cerr << "window-server source benchmark: " << what << "\n";
  std::abort();
}

struct X11SourceBench {
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target;
  std::shared_ptr<platform::X11Desktop> desktop;
  std::uint32_t window = 0;
};

X11SourceBench& x11SourceBench() {
  static const std::unique_ptr<X11SourceBench> prepared = [] {
    auto bench = std::make_unique<X11SourceBench>();
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    if (!session) sourceBenchFailed(session.error());
    bench->session = std::move(*session);
    auto target = platform::testing::DesktopTargetProgram::start(*bench->session);
    if (!target) sourceBenchFailed(target.error());
    bench->target = std::move(*target);
    const auto window = bench->target->openWindow("main", "Target main");
    if (!window) sourceBenchFailed(window.error());
    bench->window = *window;
    auto desktop = platform::X11Desktop::open({bench->session->displayName(), 2s, nullptr, nullptr, {"", "", std::nullopt}});
    if (!desktop) sourceBenchFailed(desktop.error().describe());
    bench->desktop = std::move(*desktop);
    return bench;
  }();
  return *prepared;
}

// The geometries the stream's consumer saw, with when it saw them; shared with the benchmark's thread.
struct ObservedGeometries {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<double, std::int64_t>> frames;  // (frame x, steady nanoseconds)
  std::promise<void> started;
};

boost::asio::awaitable<void> readObservedGeometries(std::shared_ptr<CGWindowServerObservationSource> source,
                                                    WindowIdentity identity, std::shared_ptr<ObservedGeometries> seen) {
  auto stream = co_await source->observe(identity);
  if (!stream) sourceBenchFailed("the window could not be observed");
  seen->started.set_value();
  while (auto event = co_await (*stream)->next()) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto* batch = std::get_if<WindowObservationEvent::observed>(&event->value);
    if (batch == nullptr) continue;
    for (const auto& observation : batch->batch.observations()) {
      if (const auto* geometry = std::get_if<wayfern::WindowObservedFact::geometry>(&observation.fact.value)) {
        std::lock_guard lock(seen->mutex);
        seen->frames.emplace_back(geometry->value.frame.rawValue.x, now);
        seen->arrived.notify_all();
      }
    }
  }
}

// Moves the target's window back and forth and times each ConfigureNotify to its observed geometry,
// and to the same notification posted bare to the main thread (the baseline).
void measureConfigureToObserved(benchmark::State& state, bool nativeNotifications) {
  auto& bench = x11SourceBench();
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread mainThread([&] { io.run(); });
  foundation::SystemClock clock;
  const auto topology = std::make_shared<wayfern::ScreenDesktopTopologyProvider>(bench.desktop);

  auto seen = std::make_shared<ObservedGeometries>();
  std::shared_ptr<CGWindowServerObservationSource> source;
  std::optional<foundation::OwnedTask<void>> reading;
  boost::asio::post(io, [&] {
    auto made = CGWindowServerObservationSource::make(
        io.get_executor(), clock, {topology, bench.desktop, nativeNotifications ? bench.desktop : nullptr}, 50ms);
    if (!made) sourceBenchFailed("the source could not be made");
    source = std::move(*made);
    reading.emplace(io.get_executor(),
                    readObservedGeometries(source, WindowIdentity{bench.window, bench.target->processID()}, seen));
  });
  seen->started.get_future().wait();
  wayfern::bench::ConfigureNotifyStamps stamps(
      [&io](std::function<void()> notice) { boost::asio::post(io, std::move(notice)); });
  stamps.watch(bench.window);
  const std::int32_t connection = bench.desktop->mainConnectionID();
  for (const auto eventType : {platform::kWindowMovedNotification, platform::kWindowResizedNotification}) {
    bench.desktop->registerNotify(connection, &wayfern::bench::ConfigureNotifyStamps::record, eventType, stamps.data());
  }
  // Polling alone asks for no notifications: ask for the window's, for the timestamps.
  if (!nativeNotifications) {
    const std::uint32_t windows[] = {bench.window};
    bench.desktop->requestNotificationsForWindows(connection, windows);
  }

  std::vector<double> latencies;
  std::vector<double> bareHops;
  int step = 0;
  for (auto _ : state) {
    // Moves at varying offsets from the polling ticks, as a person's would come.
    std::this_thread::sleep_for(std::chrono::microseconds((step * 7919) % 50000));
    ++step;
    double lastX = 0;
    {
      std::lock_guard lock(seen->mutex);
      if (!seen->frames.empty()) lastX = seen->frames.back().first;
    }
    const int x = lastX == 100 ? 140 : 100;  // always somewhere else
    stamps.reset();
    if (!bench.target->expectOk("move main " + std::to_string(x) + " 120")) sourceBenchFailed("the target did not move");
    std::unique_lock lock(seen->mutex);
    const bool moved = seen->arrived.wait_for(lock, 2s, [&] {
      return !seen->frames.empty() && seen->frames.back().first == x && stamps.bothStamped();
    });
    if (!moved) {
      sourceBenchFailed("no observed geometry for the move to " + std::to_string(x) + " (last seen at " +
                        (seen->frames.empty() ? std::string("none") : std::to_string(seen->frames.back().first)) +
                        ", notified: " + std::to_string(stamps.received() != 0) + ")");
    }
    latencies.push_back(static_cast<double>(seen->frames.back().second - stamps.received()) / 1000.0);
    bareHops.push_back(static_cast<double>(stamps.postedRan() - stamps.received()) / 1000.0);
  }

  for (const auto eventType : {platform::kWindowMovedNotification, platform::kWindowResizedNotification}) {
    bench.desktop->removeNotify(connection, &wayfern::bench::ConfigureNotifyStamps::record, eventType, stamps.data());
  }
  std::promise<void> stopped;
  boost::asio::post(io, [&] {
    reading.reset();
    source.reset();
    stopped.set_value();
  });
  stopped.get_future().wait();
  work.reset();
  io.stop();
  mainThread.join();

  wayfern::bench::setConfigureNotifyCounters(state, std::move(latencies), std::move(bareHops));
}

void BM_ConfigureNotifyToObservedNative(benchmark::State& state) { measureConfigureToObserved(state, true); }
BENCHMARK(BM_ConfigureNotifyToObservedNative)
    ->Iterations(wayfern::bench::measuredOrShort(200))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ConfigureNotifyToObservedPollingOnly(benchmark::State& state) { measureConfigureToObserved(state, false); }
BENCHMARK(BM_ConfigureNotifyToObservedPollingOnly)
    ->Iterations(wayfern::bench::measuredOrShort(60))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A source on a simulated desktop observing `windows` windows, ticked by hand on its virtual clock.
struct TickedSource {
  explicit TickedSource(int windows) {
    desktop->setScreens({{platform::RecordValue::integer(1), {0, 0, 1920, 1080}, {0, 0, 1920, 1080}}});
    desktop->setMainDisplayID(1);
    auto made = CGWindowServerObservationSource::make(
        io.get_executor(), clock, {std::make_shared<wayfern::ScreenDesktopTopologyProvider>(desktop), desktop, desktop},
        50ms);
    source = std::move(*made);
    for (int index = 0; index < windows; ++index) {
      platform::SimulatedWindow window;
      window.windowID = 1000 + static_cast<std::uint32_t>(index);
      window.ownerProcessID = 4410;
      window.bounds = {10.0 * index, 20, 300, 200};
      desktop->addWindow(window);
      auto stream = foundation::testing::futureOfAwaitable(io.get_executor(), source->observe({window.windowID, 4410}));
      io.poll();
      streams.push_back(std::move(stream.get()).value());
    }
  }
  ~TickedSource() {
    streams.clear();
    source.reset();
    io.poll();
  }
  // One tick with every window unchanged: one window-list call, nothing to report.
  double tickMicroseconds() {
    const auto start = std::chrono::steady_clock::now();
    clock.advance(50ms, [this] { io.poll(); });
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
  std::shared_ptr<CGWindowServerObservationSource> source;
  std::vector<wayfern::ObservationStream<WindowObservationEvent>> streams;
};

void BM_PollingTick32WindowsAgainst1(benchmark::State& state) {
  TickedSource many(32);
  TickedSource one(1);
  wayfern::bench::measureSideBySide(state, [&] { return many.tickMicroseconds(); },
                                    [&] { return one.tickMicroseconds(); });
}
BENCHMARK(BM_PollingTick32WindowsAgainst1)->Iterations(wayfern::bench::measuredOrShort(2000));

}  // namespace
