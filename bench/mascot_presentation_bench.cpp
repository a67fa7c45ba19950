// The mascot's presentation as the application composes it, on a display of its own (Xvfb, openbox, the
// accessibility bus) with the desktop target's windows as the other applications:
// - a window moved through the window manager (_NET_MOVERESIZE_WINDOW) to the figure's directive at the
//   new place, beside a plain window observation's snapshot of the same move (the latency the figure
//   adds to what the window model already takes);
// - an activation (_NET_ACTIVE_WINDOW) to the target resolution's `resolved` on the activated window,
//   with 20 windows open, beside the desktop layer's active window naming it on the same activation;
// - the mascot idle on a still desktop of 20 windows: the share of one core its process uses, beside the
//   same process once the mascot stopped.
// The overlay presenter records the directives: its panel is the GTK one, which needs the application's
// main loop, so the figure is timed to the directive the panel is given.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/composition/mascot_presentation/testing/accessibility_bus_switch.hpp"
#include "app/shell/composition/mascot_presentation/testing/recorded_mascot_presentation.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/observation_factory/mac_os_window_observation_controller_factory.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

namespace {

using namespace std::chrono_literals;
using namespace wayfern;

class NoOwnWindows final : public platform::OwnWindows {
 public:
  std::optional<platform::OwnWindowDescription> windowWithNumber(std::uint32_t) override { return std::nullopt; }
};

// How long a wait for the desktop's or the mascot's answer may take on a loaded machine; it ends when the
// answer comes, so the figures are the same.
constexpr auto kEventDeadline = 30s;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "mascot_presentation_bench: %s\n", why.c_str());
  std::abort();
}

// A desktop with the mascot composed over it and started, the figure on the first window's top edge.
class MascotDesktop {
 public:
  explicit MascotDesktop(int windowCount) {
    auto session = platform::testing::DesktopSession::start();
    if (!session) fail(session.error());
    session_ = std::move(*session);
    // The session's bus starts disabled; the applications export their windows once it is on.
    if (const auto failure = testing::switchAccessibilityBus(session_->sessionBusAddress(), true)) fail(*failure);
    platform::X11DesktopOptions options;
    options.displayName = session_->displayName();
    options.post = [this](std::function<void()> work) { boost::asio::post(io_, std::move(work)); };
    options.sessionNotifications = {"", "", std::nullopt};
    auto desktop = platform::X11Desktop::open(options);
    if (!desktop) fail(desktop.error().describe());
    desktop_ = std::move(*desktop);
    auto client = platform::AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), options.post, desktop_.get(), desktop_.get()});
    if (!client) fail(client.error());
    client_ = std::move(*client);
    topology_ = std::make_shared<ScreenDesktopTopologyProvider>(desktop_);
    auto factory = MacOSWindowObservationControllerFactory::make(
        {io_.get_executor(), clock_, blocking_, topology_, *client_,
         blockingAccessibilityCallLanes(accessibilityCalls_), desktop_, desktop_, desktop_, desktop_},
        50ms, 50ms, 50ms);
    if (!factory) fail("the observation factory was refused");
    factory_ = *factory;
    // Each window is another application's.
    for (int index = 0; index < windowCount; ++index) {
      auto program = platform::testing::DesktopTargetProgram::start(*session_);
      if (!program) fail(program.error());
      programs_.push_back(std::move(*program));
      const auto window = programs_.back()->openWindow("w", "Window " + std::to_string(index));
      if (!window) fail(window.error());
      // The window manager activates a new window once it manages it: the next one comes after that.
      if (!runUntil([&] { return desktop_->activeWindow() == *window; }, kEventDeadline)) fail("a new window never became active");
      windows_.push_back(*window);
    }
    activate(windows_.front());
    // The bus was turned on above.
    auto composed = testing::composeRecordedMascotPresentation(
        {io_.get_executor(), clock_, desktop_, *client_, blockingAccessibilityCallLanes(accessibilityCalls_),
         ownWindows_, topology_, factory_},
        [] { return SystemPermissionAuthorization::granted; });
    if (!composed) fail("the composition failed");
    coordinator_ = composed->coordinator;
    presenter_ = composed->presenter;
    if (!coordinator_->start()) fail("the coordinator refused to start");
    if (!runUntil([&] { return shownOn(windows_.front()); }, 30s)) {
      fail("the figure never showed: lifecycle " + std::string(foundation::caseName(coordinator_->lifecycle())) +
           ", recovery " + std::string(foundation::caseName(coordinator_->recoveryState())) + ", resolution " +
           std::string(foundation::caseName(coordinator_->targetResolution()->state().phase())));
    }
  }
  ~MascotDesktop() {
    coordinator_->stop();
    runUntil([] { return false; }, 100ms);
    coordinator_.reset();
    factory_.reset();
    client_.reset();
  }

  // Turns both loops: Asio's handlers run as they come, GLib's sources at least every `pollInterval`.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                std::chrono::milliseconds pollInterval = 1ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      io_.run_one_for(pollInterval);
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
    }
    return true;
  }
  // Asked again every 3 s: on a loaded machine one request went unanswered for the whole 30 s.
  void activate(std::uint32_t windowID) {
    const auto giveUpAt = std::chrono::steady_clock::now() + kEventDeadline;
    while (std::chrono::steady_clock::now() < giveUpAt) {
      if (desktop_->activateWindow(windowID) != 0) fail("the activation was refused");
      if (runUntil([&] { return desktop_->activeWindow() == windowID; }, 3s)) return;
    }
    fail("the window never became active");
  }
  bool shownOn(std::uint32_t windowID) const {
    const auto shown = presenter_ ? presenter_->displayed() : std::nullopt;
    return shown && shown->target.snapshotToken.identity.windowID == windowID;
  }
  std::optional<double> shownX() const {
    const auto shown = presenter_->displayed();
    if (!shown) return std::nullopt;
    return shown->layout.frame.rawValue.x;
  }
  bool resolvedOn(std::uint32_t windowID) const {
    const auto* resolved =
        std::get_if<MascotTargetResolutionState::resolved>(&coordinator_->targetResolution()->state().value);
    return resolved && resolved->target.identity.windowID == windowID;
  }
  // Asks the window manager, as a pager would, to move the window's frame to x (y kept at 200).
  void moveResize(std::uint32_t windowID, int x) {
    if (!connection_) {
      connection_ = xcb_connect(session_->displayName().c_str(), nullptr);
      const char name[] = "_NET_MOVERESIZE_WINDOW";
      auto* reply =
          xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof(name) - 1, name), nullptr);
      moveResizeAtom_ = reply->atom;
      free(reply);
      root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = windowID;
    event.type = moveResizeAtom_;
    event.data.data32[0] = (1u << 8) | (1u << 9) | (2u << 12);  // x and y given, from a pager
    event.data.data32[1] = static_cast<std::uint32_t>(x);
    event.data.data32[2] = 200;
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

  boost::asio::io_context io_;
  // Without work of its own the context would stop at its first idle turn and run nothing posted later.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ = boost::asio::make_work_guard(io_);
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_{2};
  NoOwnWindows ownWindows_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::AtspiAccessibilityClient> client_;
  // The accessibility calls wait on other applications: a pool of their own, as in the application. It
  // goes before the client its calls use.
  foundation::BlockingExecutor accessibilityCalls_{2};
  std::shared_ptr<ScreenDesktopTopologyProvider> topology_;
  std::shared_ptr<MacOSWindowObservationControllerFactory> factory_;
  std::vector<std::unique_ptr<platform::testing::DesktopTargetProgram>> programs_;
  std::vector<std::uint32_t> windows_;
  std::shared_ptr<testing::RecordingMascotOverlayPresenter> presenter_;
  std::shared_ptr<MascotPresentationCoordinator> coordinator_;
  xcb_connection_t* connection_ = nullptr;
  xcb_atom_t moveResizeAtom_ = XCB_NONE;
  xcb_window_t root_ = XCB_NONE;
};

// Moves the figure's window back and forth; each move is timed to the figure's directive at the new
// place and, on the same move, to a plain observation's snapshot of the window's new frame.
void FigureFollowsAMovedWindow(benchmark::State& state) {
  MascotDesktop desktop(2);
  const std::uint32_t window = desktop.windows_.front();
  // Sources of its own: the figure's observation shares none of its work.
  auto plain = MacOSWindowObservationControllerFactory::make(
      {desktop.io_.get_executor(), desktop.clock_, desktop.blocking_, desktop.topology_, *desktop.client_,
       blockingAccessibilityCallLanes(desktop.accessibilityCalls_), desktop.desktop_, desktop.desktop_,
       desktop.desktop_, desktop.desktop_},
      50ms, 50ms, 50ms);
  if (!plain) fail("the plain observation factory was refused");
  // The window as the window server names it, with its owner's process.
  auto observer = (*plain)->makeController(desktop.presenter_->displayed()->target.snapshotToken.identity);
  std::optional<double> observedX;
  foundation::spawnTask(
      desktop.io_,
      [](std::shared_ptr<WindowObservationController> controller,
         std::optional<double>& x) -> boost::asio::awaitable<void> {
        auto events = co_await controller->start();
        if (!events) fail("the plain observation did not start");
        while (auto event = co_await events->next()) {
          const auto* snapshot = std::get_if<WindowObservationControllerEvent::snapshot>(&event->value);
          if (!snapshot) continue;
          using Known = WindowFact<WindowGeometry>::known;
          if (const auto* geometry = std::get_if<Known>(&snapshot->value.geometry.value)) {
            x = geometry->candidate.value.frame.rawValue.x;
          }
        }
      }(observer, observedX),
      "plain observation of the moved window");
  std::vector<double> figure;
  std::vector<double> observation;
  int step = 0;
  for (auto _ : state) {
    const double before = *desktop.shownX();
    const auto observedBefore = observedX;
    const int x = (step++ % 2 == 0) ? 400 : 200;
    const auto start = std::chrono::steady_clock::now();
    desktop.moveResize(window, x);
    std::optional<double> observationUs;
    std::optional<double> figureUs;
    const bool settled = desktop.runUntil(
        [&] {
          const auto now = std::chrono::steady_clock::now();
          if (!observationUs && observedX != observedBefore) {
            observationUs = std::chrono::duration<double, std::micro>(now - start).count();
          }
          if (!figureUs && desktop.shownX() != before) {
            figureUs = std::chrono::duration<double, std::micro>(now - start).count();
          }
          return observationUs && figureUs;
        },
        kEventDeadline);
    if (!settled) {
      fail("a move to x " + std::to_string(x) + " was not followed within 30 s: the figure at " +
           std::to_string(desktop.shownX().value_or(-1)) + " (before " + std::to_string(before) +
           "), the observation at " + std::to_string(observedX.value_or(-1)) + " (before " +
           std::to_string(observedBefore.value_or(-1)) + ")");
    }
    figure.push_back(*figureUs);
    observation.push_back(*observationUs);
  }
  const double figureMedian = bench::medianOf(figure);
  const double observationMedian = bench::medianOf(observation);
  state.counters["figure_us"] = figureMedian;
  state.counters["p99_us"] = bench::percentileOf(figure, 0.99);
  state.counters["baseline_us"] = observationMedian;
  state.counters["baseline_p99_us"] = bench::percentileOf(observation, 0.99);
  state.counters["above_baseline_us"] = figureMedian - observationMedian;
}
BENCHMARK(FigureFollowsAMovedWindow)
    ->Iterations(wayfern::bench::measuredOrShort(60))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Activates each of 20 windows in turn; each activation is timed to the resolution's `resolved` on it
// and, on the same activation, to the desktop layer's active window naming it (the baseline).
void ActivationResolvedAmong20Windows(benchmark::State& state) {
  MascotDesktop desktop(20);
  std::vector<double> times;
  std::vector<double> activeTimes;
  std::size_t next = 1;
  for (auto _ : state) {
    const std::uint32_t window = desktop.windows_[next];
    next = (next + 1) % desktop.windows_.size();
    const auto start = std::chrono::steady_clock::now();
    const auto microsecondsSinceStart = [&] {
      return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    };
    if (desktop.desktop_->activateWindow(window) != 0) fail("the activation was refused");
    std::optional<double> activeUs;
    const bool resolved = desktop.runUntil(
        [&] {
          if (!activeUs && desktop.desktop_->activeWindow() == window) activeUs = microsecondsSinceStart();
          return activeUs && desktop.resolvedOn(window);
        },
        kEventDeadline);
    if (!resolved) fail("an activation was never resolved");
    times.push_back(microsecondsSinceStart());
    activeTimes.push_back(*activeUs);
  }
  state.counters["figure_us"] = bench::medianOf(times);
  state.counters["p99_us"] = bench::percentileOf(times, 0.99);
  state.counters["baseline_us"] = bench::medianOf(activeTimes);
}
BENCHMARK(ActivationResolvedAmong20Windows)
    ->Iterations(wayfern::bench::measuredOrShort(40))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& value) { return static_cast<double>(value.tv_sec) + value.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Five seconds of a still desktop of 20 windows with the figure shown: the process's CPU time over the
// wall time, in per cent of one core; beside five seconds of the same process once the mascot stopped
// (the desktop layer, the accessibility client and the observation factory still open).
void IdleWith20Windows(benchmark::State& state) {
  // Half a second in the suite's short run.
  const std::chrono::milliseconds span(wayfern::bench::measuredOrShort(5'000, 500));
  MascotDesktop desktop(20);
  desktop.runUntil([] { return false; }, 2s);
  const auto idleShare = [&] {
    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    // The bench's own loop wakes far less often than at 1 ms here, so its turns are not counted as the
    // mascot's: what sleeps in the mascot's timers still runs when due.
    desktop.runUntil([] { return false; }, span, 10ms);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 100 * (processCpuSeconds() - cpuBefore) / wall;
  };
  double share = 0;
  for (auto _ : state) share = idleShare();
  if (!desktop.shownOn(desktop.windows_.front())) fail("the figure left its window on a still desktop");
  state.counters["core_percent"] = share;
  desktop.coordinator_->stop();
  desktop.runUntil([] { return false; }, 1s);
  state.counters["stopped_core_percent"] = idleShare();
}
BENCHMARK(IdleWith20Windows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
