// Keyboard input through XTest on a display of the benchmark's own, into the desktop target's text
// view: typing 1,000 characters with the pauses between events left out (only the work and the
// server's round trips count), and one paste round trip with its pauses: the person's clipboard saved,
// the text offered, Control+V posted, the target's read awaited and the clipboard served again. Each
// benchmark has a target program of its own: the typed keys a target has yet to handle when typing
// returns would otherwise stand in front of the pastes' reads.
#include <benchmark/benchmark.h>

#include <iostream>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/input/keyboard/xtest_keyboard_executor.hpp"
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
}
BENCHMARK(BM_KeyboardTypeThousandCharacters)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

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
}
BENCHMARK(BM_KeyboardPasteRoundTrip)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace wayfern
