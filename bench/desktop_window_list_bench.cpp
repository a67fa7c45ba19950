// The X11 desktop's window list: the records of N windows of the desktop target read in one exchange
// and decoded field by field (number, owner, bounds, layer, on-screen flag, alpha), for N = 1 (the
// baseline) and N = 200, each beside the same windows' requests on a bare connection, and the whole
// front-to-back on-screen list with the 200 windows open. The goal: 200 windows read and decoded in
// under 10 ms. The benchmark starts a display of its own
// (Xvfb + openbox) and the target opens the windows once for the whole run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "bench/raw_window_reads.hpp"
#include "bench/side_by_side.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace {

constexpr int kOpenedWindows = 200;

struct WindowListBenchDesktop {
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target;
  std::shared_ptr<platform::X11Desktop> desktop;
  std::vector<std::uint32_t> windows;
};

[[noreturn]] void windowListBenchFailed(const std::string& what) {
  std::cerr << "desktop window list benchmark: " << what << "\n";
  std::abort();
}

// Made once per run, and stopped (target, display and all) when the program ends.
WindowListBenchDesktop& windowListBenchDesktop() {
  static const std::unique_ptr<WindowListBenchDesktop> prepared = [] {
    auto bench = std::make_unique<WindowListBenchDesktop>();
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    if (!session) windowListBenchFailed(session.error());
    bench->session = std::move(*session);
    auto target = platform::testing::DesktopTargetProgram::start(*bench->session);
    if (!target) windowListBenchFailed(target.error());
    bench->target = std::move(*target);
    auto opened = bench->target->command("open-many bench " + std::to_string(kOpenedWindows), std::chrono::seconds(120));
    if (!opened || *opened != "ok opened-many " + std::to_string(kOpenedWindows)) {
      windowListBenchFailed("the target did not open its windows: " + opened.value_or(opened.error()));
    }
    auto desktop = platform::X11Desktop::open(
        {bench->session->displayName(), std::chrono::seconds(5), nullptr, nullptr, {"", "", std::nullopt}});
    if (!desktop) windowListBenchFailed(desktop.error().describe());
    bench->desktop = std::move(*desktop);
    // The window manager frames the windows after they map: wait until all are on screen.
    const auto targetWindowsOnScreen = [&] {
      bench->windows.clear();
      for (const auto& record : bench->desktop->copyOnScreenWindowList().value_or(platform::WindowRecordList{})) {
        const auto* owner = record.find(platform::window_record_key::ownerPID);
        if (owner != nullptr && owner->integerValue() == bench->target->processID()) {
          bench->windows.push_back(
              static_cast<std::uint32_t>(*record.find(platform::window_record_key::windowNumber)->integerValue()));
        }
      }
      return bench->windows.size() == kOpenedWindows;
    };
    if (!platform::testing::PostedWork().runUntil(targetWindowsOnScreen, std::chrono::seconds(60))) {
      windowListBenchFailed("only " + std::to_string(bench->windows.size()) + " windows came on screen");
    }
    return bench;
  }();
  return *prepared;
}

// What the record decoder reads of each record; false when a field is missing or of another kind.
bool decodeWindowRecord(const platform::RecordValue& record) {
  using namespace platform::window_record_key;
  const auto* number = record.find(windowNumber);
  const auto* owner = record.find(ownerPID);
  const auto* frame = record.find(bounds);
  const auto* level = record.find(layer);
  const auto* shown = record.find(isOnScreen);
  const auto* opacity = record.find(alpha);
  if (!number || !owner || !frame || !level || !shown || !opacity) return false;
  return number->integerValue() && owner->integerValue() && platform::rectFromBoundsRecord(*frame) &&
         level->integerValue() && shown->isBoolean() && opacity->numberValue();
}

// Beside it, in seconds as real_time is: the same windows' requests on a bare connection (the baseline).
void BM_X11WindowRecordsReadAndDecoded(benchmark::State& state) {
  auto& bench = windowListBenchDesktop();
  const std::vector<std::uint32_t> asked(bench.windows.begin(), bench.windows.begin() + state.range(0));
  for (auto _ : state) {
    const auto records = bench.desktop->copyWindowRecords(asked);
    if (!records || records->size() != asked.size()) {
      state.SkipWithError("the records could not be read");
      return;
    }
    for (const auto& record : *records) {
      if (!decodeWindowRecord(record)) state.SkipWithError("a record did not decode");
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  wayfern::bench::RawWindowReads raw(bench.session->displayName());
  std::vector<double> bare;
  for (int pass = 0; pass < 21; ++pass) bare.push_back(raw.microsecondsOf(asked, false));
  state.counters["bare_requests_s"] = wayfern::bench::medianOf(std::move(bare)) / 1e6;
}
BENCHMARK(BM_X11WindowRecordsReadAndDecoded)->Arg(1)->Arg(kOpenedWindows)->Unit(benchmark::kMillisecond);

void BM_X11OnScreenWindowList(benchmark::State& state) {
  auto& bench = windowListBenchDesktop();
  for (auto _ : state) {
    const auto records = bench.desktop->copyOnScreenWindowList();
    if (!records || records->size() < bench.windows.size()) state.SkipWithError("the list could not be read");
  }
}
BENCHMARK(BM_X11OnScreenWindowList)->Unit(benchmark::kMillisecond);

}  // namespace
