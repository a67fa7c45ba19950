// Keyboard input through XTest on a display of the benchmark's own, into the desktop target's text
// view: typing 1,000 characters with the pauses between events left out (only the work and the
// server's round trips count), and one paste round trip with its pauses: the person's clipboard saved,
// the text offered, Control+V posted, the target's read awaited and the clipboard served again. Each
// benchmark has a target program of its own: the typed keys a target has yet to handle when typing
// returns would otherwise stand in front of the pastes' reads. Each beside its floor on a bare XCB
// connection: the same number of key presses and releases sent through XTest with one round trip, and
// one read of the clipboard's text from its owner.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/keyboard_input/xtest_keyboard_executor.hpp"
#include "bench/short_run.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

// Ends every pause at once: what typing costs without the pacing between events.
class KeyboardBenchNoPause final : public MacOSComputerActionPause {
 public:
  bool pause(std::chrono::nanoseconds, const std::stop_token& cancellation) const override {
    return !cancellation.stop_requested();
  }
};

// The benchmarks name no focus point, so nothing is ever clicked.
class KeyboardBenchNoPointer final : public MacOSComputerPointerExecutor {
 public:
  std::expected<void, ComputerPointerFailure> execute(const ComputerPointerRequest&, const std::stop_token&) const override {
    return std::unexpected(ComputerPointerFailure{});
  }
};

struct KeyboardBenchDesktop {
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::unique_ptr<platform::testing::DesktopTargetProgram> typingTarget;
  std::unique_ptr<platform::testing::DesktopTargetProgram> pasteTarget;
  std::shared_ptr<platform::X11Desktop> desktop;
  platform::testing::PostedWork posted;
  KeyboardBenchNoPause noPause;
  MacOSComputerSteadyPause steadyPause;
  KeyboardBenchNoPointer pointer;
  std::unique_ptr<MacOSComputerXTestKeyboardExecutor> unpaced;
  std::unique_ptr<MacOSComputerXTestKeyboardExecutor> paced;
  std::uint32_t typingWindow = 0;
  std::uint32_t pasteWindow = 0;
};

[[noreturn]] void keyboardBenchFailed(const std::string& what) {
  std::cerr << "keyboard input benchmark: " << what << "\n";
  std::exit(1);
}

// The floors, on a connection of their own.
class RawKeyboardAndClipboard {
 public:
  explicit RawKeyboardAndClipboard(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    clipboard_ = atom("CLIPBOARD");
    utf8_ = atom("UTF8_STRING");
    into_ = atom("CT_BENCH_CLIPBOARD");
    // The lowest keycode that types a letter on the server's map: the one key pressed `count` times.
    letterKey_ = xcb_get_setup(connection_)->min_keycode;
    const auto setup = xcb_get_setup(connection_);
    auto* map = xcb_get_keyboard_mapping_reply(
        connection_,
        xcb_get_keyboard_mapping(connection_, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
        nullptr);
    if (map) {
      const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
      for (int key = 0; key <= setup->max_keycode - setup->min_keycode; ++key) {
        if (syms[key * map->keysyms_per_keycode] == 'a') {
          letterKey_ = static_cast<std::uint8_t>(setup->min_keycode + key);
          break;
        }
      }
      std::free(map);
    }
  }
  ~RawKeyboardAndClipboard() { xcb_disconnect(connection_); }

  double typedMicroseconds(int count) {
    const auto start = std::chrono::steady_clock::now();
    for (int key = 0; key < count; ++key) {
      xcb_test_fake_input(connection_, XCB_KEY_PRESS, letterKey_, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      xcb_test_fake_input(connection_, XCB_KEY_RELEASE, letterKey_, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return microsecondsSince(start);
  }

  // The clipboard's text converted to UTF8_STRING onto this connection's window and read; nothing when
  // its owner never answered.
  std::optional<double> clipboardReadMicroseconds() {
    const auto start = std::chrono::steady_clock::now();
    xcb_convert_selection(connection_, window_, clipboard_, utf8_, into_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    for (;;) {
      xcb_generic_event_t* event = xcb_wait_for_event(connection_);
      if (event == nullptr) return std::nullopt;
      const bool notified = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
      const bool converted = notified && reinterpret_cast<xcb_selection_notify_event_t*>(event)->property != XCB_NONE;
      std::free(event);
      if (!notified) continue;
      if (!converted) return std::nullopt;
      std::free(xcb_get_property_reply(connection_, xcb_get_property(connection_, 1, window_, into_, utf8_, 0, 65536),
                                       nullptr));
      return microsecondsSince(start);
    }
  }

 private:
  static double microsecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return found;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_NONE;
  xcb_window_t window_ = XCB_NONE;
  xcb_atom_t clipboard_ = XCB_NONE, utf8_ = XCB_NONE, into_ = XCB_NONE;
  std::uint8_t letterKey_ = 0;
};

KeyboardBenchDesktop& keyboardBenchDesktop() {
  static const std::unique_ptr<KeyboardBenchDesktop> prepared = [] {
    auto bench = std::make_unique<KeyboardBenchDesktop>();
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    if (!session) keyboardBenchFailed(session.error());
    bench->session = std::move(*session);
    // The text view is its window's one focusable widget: the keys land there.
    const auto textWindow = [&](std::unique_ptr<platform::testing::DesktopTargetProgram>& target, const std::string& name) {
      auto started = platform::testing::DesktopTargetProgram::start(*bench->session);
      if (!started) keyboardBenchFailed(started.error());
      target = std::move(*started);
      const auto opened = target->command("open-text " + name + " Bench " + name);
      const auto prefix = "ok opened " + name + " ";
      if (!opened || !opened->starts_with(prefix)) keyboardBenchFailed("the text window did not open");
      return static_cast<std::uint32_t>(std::stoul(opened->substr(prefix.size())));
    };
    bench->typingWindow = textWindow(bench->typingTarget, "typed");
    bench->pasteWindow = textWindow(bench->pasteTarget, "pasted");
    platform::X11DesktopOptions options;
    options.displayName = bench->session->displayName();
    options.post = bench->posted.poster();
    auto desktop = platform::X11Desktop::open(std::move(options));
    if (!desktop) keyboardBenchFailed(desktop.error().describe());
    bench->desktop = std::move(*desktop);
    // The window manager activates each new window once it manages it; on a loaded machine the second one's
    // turn can come after the typing began, and takes the keys from the first.
    const auto settleBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (bench->desktop->activeWindow() != bench->pasteWindow) {
      if (std::chrono::steady_clock::now() > settleBy) keyboardBenchFailed("the last window opened never became active");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto* executor : {&bench->unpaced, &bench->paced}) {
      const MacOSComputerActionPause& pause =
          executor == &bench->unpaced ? static_cast<const MacOSComputerActionPause&>(bench->noPause) : bench->steadyPause;
      auto opened_executor = MacOSComputerXTestKeyboardExecutor::open(
          bench->session->displayName(), {*bench->desktop, *bench->desktop, bench->pointer, pause});
      if (!opened_executor) keyboardBenchFailed(opened_executor.error());
      *executor = std::move(*opened_executor);
    }
    if (!bench->pasteTarget->expectOk("clipboard-set what the person copied")) keyboardBenchFailed("the clipboard was not set");
    return bench;
  }();
  return *prepared;
}

void BM_KeyboardTypeThousandCharacters(benchmark::State& state) {
  auto& bench = keyboardBenchDesktop();
  std::string text;
  while (text.size() < 1000) text += "The quick brown fox, 1234! ";
  text.resize(1000);
  ComputerKeyboardAction typed;
  typed.kind = ComputerKeyboardAction::Case::typeText;
  typed.text = text;
  for (auto _ : state) {
    const auto outcome = bench.unpaced->execute({bench.typingWindow, ComputerKeyboardDelivery::foreground, {typed}}, {});
    if (!outcome) {
      state.SkipWithError(("typing failed: " + std::string(outcome.error().reason.errorCode())).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  // The baseline, in seconds as real_time is: 1,000 characters' worth of bare presses and releases.
  RawKeyboardAndClipboard raw(bench.session->displayName());
  std::vector<double> bare;
  for (int pass = 0; pass < 3; ++pass) bare.push_back(raw.typedMicroseconds(1000));
  std::ranges::sort(bare);
  state.counters["bare_xtest_s"] = bare[1] / 1e6;
}
BENCHMARK(BM_KeyboardTypeThousandCharacters)
    ->Iterations(wayfern::bench::measuredOrShort(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_KeyboardPasteRoundTrip(benchmark::State& state) {
  auto& bench = keyboardBenchDesktop();
  ComputerKeyboardAction paste;
  paste.kind = ComputerKeyboardAction::Case::paste;
  paste.text = std::string(1024, 'p');
  for (auto _ : state) {
    const auto outcome = bench.paced->execute({bench.pasteWindow, ComputerKeyboardDelivery::foreground, {paste}}, {});
    if (!outcome || outcome->pasteboardRead != ComputerPasteboardReadObservation::observed) {
      state.SkipWithError("the paste was not read");
      return;
    }
  }
  if (bench.pasteTarget->command("clipboard-text") != "ok clipboard what the person copied") {
    state.SkipWithError("the person's clipboard was not restored");
  }
  // The baseline, in seconds as real_time is: one bare read of the restored clipboard from its owner.
  RawKeyboardAndClipboard raw(bench.session->displayName());
  std::vector<double> reads;
  for (int pass = 0; pass < 21; ++pass) {
    const auto read = raw.clipboardReadMicroseconds();
    if (!read) return state.SkipWithError("the clipboard's owner answered no bare read");
    reads.push_back(*read);
  }
  std::ranges::sort(reads);
  state.counters["bare_clipboard_read_s"] = reads[reads.size() / 2] / 1e6;
}
BENCHMARK(BM_KeyboardPasteRoundTrip)
    ->Iterations(wayfern::bench::measuredOrShort(20))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace wayfern
