// The companion's desktop pieces:
// - one placement of a target that must shrink to make room for the panel, with the heap allocations
//   it makes (none are allowed: it runs on every layout of the panel), beside a copy of the geometry it
//   reads (the least a placement must touch);
// - a recovery descriptor capture of the desktop target's window on a display of its own (locating the
//   window's element, then its title, role and subrole), side by side with three plain accessibility
//   reads of the same element.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "app/companion/desktop/companion_placement_policy.hpp"
#include "app/companion/desktop/macos_companion_recovery_descriptor_capture.hpp"
#include "app/windows/accessibility_source/elements/ax_window_element_locator.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace {

std::atomic<std::size_t> heapAllocations{0};

}  // namespace

// Counted, so a benchmark can tell how many allocations its operation made.
void* operator new(std::size_t size) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// The replaced operator new allocates with malloc, so free is the matching release; g++ 12 at -O3 does not
// see through the replacement and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

using namespace std::chrono_literals;

void CompanionPlacementShrinkingItsTarget(benchmark::State& state) {
  const wayfern::CompanionPlacementPolicy policy(wayfern::CompanionPlacementConfiguration::applicationValues());
  const wayfern::GeometryRect visible{0, 0, 1440, 900};
  const wayfern::WindowGeometry geometry{
      .frame = {{540, 100, 800, 600}},
      .screenFrame = {visible},
      .visibleScreenFrame = {visible},
      .displayID = 1,
      .topRightDisplay = wayfern::WindowTopRightDisplayGeometry::known{1, {visible}, {visible}}};
  const std::optional<wayfern::CompanionManagedDisplay> managed;
  const auto before = heapAllocations.load();
  for (auto _ : state) {
    auto placed = policy.placement(geometry, wayfern::CompanionInitialGeometryStage::initial, managed);
    if (!placed || !placed->adjustment) std::abort();
    benchmark::DoNotOptimize(placed);
  }
  const auto placements = std::max<benchmark::IterationCount>(state.iterations(), 1);
  state.counters["allocations"] = static_cast<double>(heapAllocations.load() - before) / static_cast<double>(placements);
  // The baseline, in seconds as real_time is.
  constexpr int kCopies = 1'000'000;
  const auto copyStart = std::chrono::steady_clock::now();
  for (int copy = 0; copy < kCopies; ++copy) {
    auto copied = geometry;
    benchmark::DoNotOptimize(copied);
    benchmark::ClobberMemory();
  }
  state.counters["input_copy_s"] =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - copyStart).count() / kCopies;
}
BENCHMARK(CompanionPlacementShrinkingItsTarget);

// Whoever runs the process: the one running application the capture asks about.
class BenchRunningApplications final : public wayfern::CompanionRunningApplicationReading {
 public:
  std::optional<wayfern::CompanionRunningApplication> runningApplication(std::int32_t) override {
    return wayfern::CompanionRunningApplication{"stand-in-desktop-target", "Desktop target"};
  }
};

void RecoveryDescriptorCaptureAgainstThreeReads(benchmark::State& state) {
  auto session = platform::testing::DesktopSession::start();
  if (!session) return state.SkipWithError(session.error().c_str());
  platform::testing::PostedWork posted;
  auto desktop = platform::X11Desktop::open({(*session)->displayName(), 2s, posted.poster(), {}, {"", "", std::nullopt}});
  if (!desktop) return state.SkipWithError(desktop.error().describe().c_str());
  auto client = platform::AtspiAccessibilityClient::open({(*session)->sessionBusAddress(), (*session)->displayName(),
                                                          posted.poster(), desktop->get(), desktop->get(), 5s});
  if (!client) return state.SkipWithError(client.error().c_str());
  auto target = platform::testing::DesktopTargetProgram::start(**session);
  if (!target) return state.SkipWithError(target.error().c_str());
  const auto window = (*target)->openWindow("main", "Quarterly report");
  if (!window) return state.SkipWithError(window.error().c_str());
  const wayfern::WindowIdentity identity{*window, static_cast<std::int32_t>((*target)->processID())};
  BenchRunningApplications applications;
  const auto capture = [&] { return wayfern::captureRecoveryDescriptor(identity, **client, applications); };
  // The window reaches the accessibility tree a little after it is mapped.
  const bool ready = posted.runUntil([&] {
    const auto captured = capture();
    return captured && std::holds_alternative<wayfern::MacOSCompanionRecoveryEvidence::complete>(captured->evidence.value);
  });
  if (!ready) return state.SkipWithError("the window never gave a complete descriptor");
  const auto element = wayfern::AXWindowElementLocator(**client).locateWindowElement(identity);
  if (!element) return state.SkipWithError("the window's element was not found");

  wayfern::bench::timeSideBySide(
      state,
      [&] {
        if (!capture()) std::abort();
      },
      [&] {
        for (const auto* attribute : {"AXTitle", "AXRole", "AXSubrole"}) {
          if (!(*client)->copyAttributeValue(*element, attribute)) std::abort();
        }
      });
}
BENCHMARK(RecoveryDescriptorCaptureAgainstThreeReads)
    ->Iterations(wayfern::bench::measuredOrShort(200))
    ->Unit(benchmark::kMillisecond);

}  // namespace
