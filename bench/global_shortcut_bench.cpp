// The global shortcut on a display of the benchmark's own, keys pressed through XTest: from sending the
// second key of the chord to the monitor's trigger, in tap mode over the X11 modifier key source. The
// baseline is one XTest key press answered by the server (the press sent and a reply awaited after it).
#include <benchmark/benchmark.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <xcb/xtest.h>

#include <iostream>

#include "app/home_settings/global_shortcut/global_shortcut_monitor.hpp"
#include "bench/short_run.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/x11/x11_modifier_key_source.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

// The keycodes of the server's standard keyboard.
constexpr std::uint8_t kBenchLeftAlt = 64, kBenchRightAlt = 108;

struct GlobalShortcutBenchDesktop {
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::unique_ptr<platform::XcbConnection> keyboard;
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work = boost::asio::make_work_guard(io);
  foundation::SystemClock clock;
  std::unique_ptr<platform::X11ModifierKeySource> keys;
  std::shared_ptr<GlobalShortcutMonitor> monitor;
  std::uint64_t triggers = 0;
};

[[noreturn]] void globalShortcutBenchFailed(const std::string& what) {
  std::cerr << "global shortcut benchmark: " << what << "\n";
  std::exit(1);
}

GlobalShortcutBenchDesktop& globalShortcutBenchDesktop() {
  static const std::unique_ptr<GlobalShortcutBenchDesktop> prepared = [] {
    auto bench = std::make_unique<GlobalShortcutBenchDesktop>();
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    if (!session) globalShortcutBenchFailed(session.error());
    bench->session = std::move(*session);
    auto keyboard = platform::XcbConnection::open(bench->session->displayName());
    if (!keyboard) globalShortcutBenchFailed(keyboard.error().describe());
    bench->keyboard = std::move(*keyboard);
    auto* io = &bench->io;
    auto keys = platform::X11ModifierKeySource::open(bench->session->displayName(), 2s, [io](std::function<void()> work) {
      boost::asio::post(*io, std::move(work));
    });
    if (!keys) globalShortcutBenchFailed(keys.error().describe());
    bench->keys = std::move(*keys);
    bench->monitor = GlobalShortcutMonitor::create(
        {.mainExecutor = bench->io.get_executor(), .clock = &bench->clock, .keys = bench->keys.get(), .workspace = nullptr});
    auto* raw = bench.get();
    auto started = bench->monitor->start(WayfernGlobalShortcut::doubleOption, SystemPermissionAuthorization::granted,
                                         [raw] { ++raw->triggers; }, {});
    if (!started) globalShortcutBenchFailed("the monitor did not start");
    return bench;
  }();
  return *prepared;
}

void sendKey(GlobalShortcutBenchDesktop& bench, std::uint8_t keycode, bool down) {
  xcb_test_fake_input(bench.keyboard->raw(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                      XCB_NONE, 0, 0, 0);
  bench.keyboard->flush();
}

bool answered(GlobalShortcutBenchDesktop& bench) {
  return bench.keyboard
      ->reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(bench.keyboard->raw()), std::chrono::steady_clock::now() + 5s)
      .has_value();
}

// Runs the main context until `done` holds; false after two seconds.
bool runUntil(GlobalShortcutBenchDesktop& bench, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    bench.io.run_one_for(10ms);
  }
  return true;
}

void BM_GlobalShortcutChordToToggle(benchmark::State& state) {
  auto& bench = globalShortcutBenchDesktop();
  using FloatSeconds = std::chrono::duration<double>;
  FloatSeconds roundTrips{};
  const std::uint64_t bothDown = platform::modifier_flag::leftOption | platform::modifier_flag::rightOption;
  for (auto _ : state) {
    sendKey(bench, kBenchLeftAlt, true);
    if (!answered(bench) ||
        !runUntil(bench, [&] { return bench.keys->combinedFlags() == (platform::modifier_flag::leftOption | platform::modifier_flag::option); })) {
      state.SkipWithError("the first key was not seen");
      return;
    }
    const auto before = bench.triggers;
    const auto sent = std::chrono::steady_clock::now();
    sendKey(bench, kBenchRightAlt, true);
    if (!runUntil(bench, [&] { return bench.triggers == before + 1; })) {
      state.SkipWithError("the chord did not trigger");
      return;
    }
    state.SetIterationTime(FloatSeconds(std::chrono::steady_clock::now() - sent).count());

    // The baseline: the same key's release, answered by the server.
    const auto released = std::chrono::steady_clock::now();
    sendKey(bench, kBenchRightAlt, false);
    if (!answered(bench)) {
      state.SkipWithError("the server did not answer");
      return;
    }
    roundTrips += std::chrono::steady_clock::now() - released;
    sendKey(bench, kBenchLeftAlt, false);
    if (!answered(bench) || !runUntil(bench, [&] { return (bench.keys->combinedFlags() & bothDown) == 0; })) {
      state.SkipWithError("the keys were not released");
      return;
    }
  }
  state.counters["baseline_us"] = std::chrono::duration<double, std::micro>(roundTrips).count() /
                                  static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["triggers"] = static_cast<double>(bench.triggers);
}
BENCHMARK(BM_GlobalShortcutChordToToggle)
    ->Iterations(wayfern::bench::measuredOrShort(100))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace wayfern
