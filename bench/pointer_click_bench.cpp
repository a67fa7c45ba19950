// A foreground-checked click from request to the press at the target: the window's exact record read,
// the hit test over the on-screen window list, the click's events built and the move and the press
// posted through XTest, until the target window's own connection reads the button press. The baseline
// is one server round trip on the same connection (the least any delivery costs). Goal: median under
// 5 ms. The benchmark starts a display of its own (Xvfb + openbox) and makes its own target window (a
// pop-up outside the window manager), which selects button presses on a connection of its own.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/pointer_input/pointer_event_factory.hpp"
#include "app/computer_use/pointer_input/pointer_target_resolver.hpp"
#include "app/computer_use/pointer_input/xtest_event_operations.hpp"
#include "bench/short_run.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace {

struct PointerClickBenchDesktop {
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::shared_ptr<platform::X11Desktop> desktop;
  std::unique_ptr<platform::XcbConnection> target;  // owns the window and reads its presses
  std::unique_ptr<platform::XcbConnection> input;   // posts the events
  std::uint32_t window = 0;
};

[[noreturn]] void pointerClickBenchFailed(const std::string& what) {
  std::cerr << "pointer click benchmark: " << what << "\n";
  std::abort();
}

// The next event of `type` on the target's connection, or false after one second.
bool awaitEvent(platform::XcbConnection& connection, std::uint8_t type) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    while (auto event = connection.nextEvent()) {
      if ((event->response_type & 0x7f) == type) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{connection.descriptor(), POLLIN, 0};
    ::poll(&ready, 1, static_cast<int>(left.count()));
    if (!connection.readAvailable()) return false;
  }
}

PointerClickBenchDesktop& pointerClickBenchDesktop() {
  static const std::unique_ptr<PointerClickBenchDesktop> prepared = [] {
    auto bench = std::make_unique<PointerClickBenchDesktop>();
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    if (!session) pointerClickBenchFailed(session.error());
    bench->session = std::move(*session);
    auto desktop = platform::X11Desktop::open(
        {bench->session->displayName(), std::chrono::seconds(5), nullptr, nullptr, {"", "", std::nullopt}});
    if (!desktop) pointerClickBenchFailed(desktop.error().describe());
    bench->desktop = std::move(*desktop);
    auto target = platform::XcbConnection::open(bench->session->displayName());
    auto input = platform::XcbConnection::open(bench->session->displayName());
    if (!target || !input) pointerClickBenchFailed("cannot connect to the display");
    bench->target = std::move(*target);
    bench->input = std::move(*input);

    auto* raw = bench->target->raw();
    bench->window = xcb_generate_id(raw);
    // Outside the window manager, as a pop-up is: on top at once, where it was put.
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, bench->window, bench->target->root(), 200, 200, 400, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(raw, bench->window);
    bench->target->flush();
    const wayfern::MacOSComputerPointerTargetResolver resolver(*bench->desktop);
    const std::vector<wayfern::ComputerPointerPoint> centre{{200, 150}};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const auto routed = resolver.resolve(bench->window, std::nullopt, centre, true);
      if (routed) break;
      if (std::chrono::steady_clock::now() > until) {
        pointerClickBenchFailed("the target window never came on top: " + std::string(routed.error().errorCode()));
      }
      wayfern::MacOSComputerSteadyPause().pause(std::chrono::milliseconds(10), {});
    }
    return bench;
  }();
  return *prepared;
}

double medianMicroseconds(std::vector<std::chrono::steady_clock::duration> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : std::chrono::duration<double, std::micro>(samples[samples.size() / 2]).count();
}

void ClickFromRequestToPressAgainstARoundTrip(benchmark::State& state) {
  auto& bench = pointerClickBenchDesktop();
  const wayfern::MacOSComputerPointerTargetResolver resolver(*bench.desktop);
  const wayfern::MacOSComputerSteadyPause pause;
  wayfern::MacOSComputerXTestEventOperations operations(*bench.input, pause, std::chrono::seconds(5));
  const std::vector<wayfern::ComputerPointerPoint> points{{200, 150}};
  std::vector<std::chrono::steady_clock::duration> clicks;
  std::vector<std::chrono::steady_clock::duration> roundTrips;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const auto route = resolver.resolve(bench.window, std::nullopt, points, true);
    if (!route) pointerClickBenchFailed(std::string("routing failed: ") + std::string(route.error().errorCode()));
    const auto events = wayfern::MacOSComputerPointerEventFactory::makeClickEvents(wayfern::ComputerPointerButton::left, 1,
                                                                                   *route, false, points.front());
    // The move and the press; the release waits for its hold, which is not the click's latency.
    auto steps = wayfern::MacOSComputerPointerEventFactory::foregroundSteps(*events);
    steps.resize(2);
    if (!wayfern::MacOSComputerForegroundEventSequence::run(steps, operations, {})) pointerClickBenchFailed("posting failed");
    if (!awaitEvent(*bench.target, XCB_BUTTON_PRESS)) pointerClickBenchFailed("the press never reached the target");
    clicks.push_back(std::chrono::steady_clock::now() - started);
    operations.post((*events)[2].event);
    if (!awaitEvent(*bench.target, XCB_BUTTON_RELEASE)) pointerClickBenchFailed("the release never reached the target");

    const auto asked = std::chrono::steady_clock::now();
    auto answer = bench.input->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(bench.input->raw()),
                                                                  std::chrono::steady_clock::now() + std::chrono::seconds(5));
    if (!answer) pointerClickBenchFailed("the server did not answer");
    roundTrips.push_back(std::chrono::steady_clock::now() - asked);
  }
  state.counters["figure_us"] = medianMicroseconds(clicks);
  state.counters["baseline_us"] = medianMicroseconds(roundTrips);
}
BENCHMARK(ClickFromRequestToPressAgainstARoundTrip)->Iterations(wayfern::bench::measuredOrShort(200));

}  // namespace
