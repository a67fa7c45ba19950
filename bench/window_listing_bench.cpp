// The window listing with its metadata (titles, the owner's identity, the window manager's list) of
// 200 windows of the desktop target, through the listing executor as the native service calls it.
// The goal: under 20 ms; beside it, the client list and the same windows' requests with their titles on
// a bare connection. The benchmark starts a display of its own (Xvfb + openbox + the accessibility
// bus) and the target opens the windows once for the whole run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "app/computer_use/observation/listing/desktop_entry_running_applications.hpp"
#include "app/computer_use/observation/listing/list_windows_executor.hpp"
#include "bench/raw_window_reads.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace {

constexpr int kListedWindows = 200;

struct WindowListingBenchDesktop {
  platform::testing::PostedWork posted;
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target;
  std::shared_ptr<platform::X11Desktop> desktop;
  std::unique_ptr<platform::AtspiAccessibilityClient> accessibility;
  std::unique_ptr<wayfern::DesktopEntryRunningApplications> applications;
  std::string bundleIdentifier;
};

[[noreturn]] void windowListingBenchFailed(const std::string& what) {
  std::cerr << "window listing benchmark: " << what << "\n";
  std::abort();
}

// Made once per run, and stopped (target, display and all) when the program ends.
WindowListingBenchDesktop& windowListingBenchDesktop() {
  static const std::unique_ptr<WindowListingBenchDesktop> prepared = [] {
    auto bench = std::make_unique<WindowListingBenchDesktop>();
    auto session = platform::testing::DesktopSession::start();
    if (!session) windowListingBenchFailed(session.error());
    bench->session = std::move(*session);
    auto target = platform::testing::DesktopTargetProgram::start(*bench->session);
    if (!target) windowListingBenchFailed(target.error());
    bench->target = std::move(*target);
    auto opened = bench->target->command("open-many listed " + std::to_string(kListedWindows), std::chrono::seconds(120));
    if (!opened || *opened != "ok opened-many " + std::to_string(kListedWindows)) {
      windowListingBenchFailed("the target did not open its windows: " + opened.value_or(opened.error()));
    }
    platform::X11DesktopOptions options;
    options.displayName = bench->session->displayName();
    options.callTimeout = std::chrono::seconds(5);
    options.post = bench->posted.poster();
    auto desktop = platform::X11Desktop::open(std::move(options));
    if (!desktop) windowListingBenchFailed(desktop.error().describe());
    bench->desktop = std::move(*desktop);
    // The window manager takes the windows a while after the target opened them, and a benchmark run in
    // a process of its own would start before it had.
    std::size_t listed = 0;
    const auto everyWindowListed = [&] {
      const auto list = bench->desktop->copyWindowListDescriptions(false);
      listed = list && list->arrayValue() ? list->arrayValue()->size() : 0;
      return listed >= static_cast<std::size_t>(kListedWindows);
    };
    if (!bench->posted.runUntil(everyWindowListed, std::chrono::seconds(60))) {
      windowListingBenchFailed("the window list held " + std::to_string(listed) +
                               " of the target's windows after 60 s");
    }
    auto accessibility = platform::AtspiAccessibilityClient::open({bench->session->sessionBusAddress(),
                                                                   bench->session->displayName(), bench->posted.poster(),
                                                                   bench->desktop.get(), bench->desktop.get(),
                                                                   std::chrono::seconds(5)});
    if (!accessibility) windowListingBenchFailed(accessibility.error());
    bench->accessibility = std::move(*accessibility);
    bench->applications = std::make_unique<wayfern::DesktopEntryRunningApplications>(*bench->desktop, *bench->desktop);
    bench->bundleIdentifier =
        std::filesystem::read_symlink("/proc/" + std::to_string(bench->target->processID()) + "/exe").filename().string();
    return bench;
  }();
  return *prepared;
}

void BM_ListTwoHundredWindowsWithMetadata(benchmark::State& state) {
  auto& bench = windowListingBenchDesktop();
  boost::asio::io_context io;
  foundation::BlockingExecutor blocking(1);
  wayfern::MacOSComputerListWindowsExecutor executor(
      io.get_executor(), blocking, {*bench.desktop, *bench.accessibility, *bench.applications, getpid()});
  const auto listOnce = [&] {
    auto listing = executor.execute(bench.bundleIdentifier, std::nullopt, false);
    auto future = boost::asio::co_spawn(io, std::move(listing), boost::asio::use_future);
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      io.restart();
      io.run_one_for(std::chrono::milliseconds(5));
    }
    return future.get();
  };
  // The window manager frames the windows after they map: wait until all are listed.
  if (!bench.posted.runUntil([&] { const auto listed = listOnce(); return listed && listed->windows.size() >= kListedWindows; },
                             std::chrono::seconds(60))) {
    state.SkipWithError("the 200 windows were never listed");
    return;
  }
  for (auto _ : state) {
    const auto listed = listOnce();
    if (!listed || listed->windows.size() < kListedWindows || !listed->windows.front().title) {
      state.SkipWithError("the listing failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kListedWindows);
  // The baseline, in seconds as real_time is: the client list and every window's requests with its title
  // on a bare connection.
  wayfern::bench::RawWindowReads raw(bench.session->displayName());
  std::vector<double> bare;
  for (int pass = 0; pass < 21; ++pass) bare.push_back(raw.clientListMicroseconds());
  state.counters["bare_requests_s"] = wayfern::bench::medianOf(std::move(bare)) / 1e6;
}
BENCHMARK(BM_ListTwoHundredWindowsWithMetadata)
    ->Iterations(wayfern::bench::measuredOrShort(20))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Its parts: the list of every window with their texts, and one owner's identity.
void BM_X11EveryWindowWithTexts(benchmark::State& state) {
  auto& bench = windowListingBenchDesktop();
  for (auto _ : state) {
    const auto list = bench.desktop->copyWindowListDescriptions(true);
    const auto* records = list ? list->arrayValue() : nullptr;
    if (records == nullptr || records->size() < static_cast<std::size_t>(kListedWindows)) state.SkipWithError("the list could not be read");
  }
}
BENCHMARK(BM_X11EveryWindowWithTexts)
    ->Iterations(wayfern::bench::measuredOrShort(20))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DesktopEntryIdentityOfAnOwner(benchmark::State& state) {
  auto& bench = windowListingBenchDesktop();
  for (auto _ : state) {
    const auto facts = bench.applications->runningApplication(bench.target->processID());
    if (!facts || facts->bundleIdentifier != bench.bundleIdentifier) state.SkipWithError("the identity could not be read");
  }
}
BENCHMARK(BM_DesktopEntryIdentityOfAnOwner)
    ->Iterations(wayfern::bench::measuredOrShort(20))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
