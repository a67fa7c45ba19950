#pragma once
// Inspect of one window end to end, timed the way the accessibility benchmarks time it: the window
// resolved from the desktop's records, the visible tree read, folded and rendered.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "app/computer_use/inspect/inspect_executor.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace wayfern::bench {

class WindowInspection {
 public:
  WindowInspection(platform::WindowListQueries& windows, platform::AccessibilityClient& client,
                   MacOSComputerTargetWindow target)
      : client_(client), target_(target), resolver_(windows, client, clock_),
        executor_(MacOSComputerVisibleTreeReader{.windowResolver = &resolver_, .scopedRootResolver = {}}) {}

  // One inspect's microseconds, with the elements it answered in `elements`; one that failed or found
  // nothing fails the benchmark.
  double inspect(benchmark::State& state, std::size_t& elements) const {
    auto once = [&] {
      const auto result = executor_.inspect(target_, std::nullopt, {client_, clock_, {}, std::nullopt});
      elements = result ? countInspected(result->elements) : 0;
    };
    const double microseconds = microsecondsOf(once);
    if (elements == 0) state.SkipWithError("the inspect failed or found nothing");
    return microseconds;
  }

 private:
  static std::size_t countInspected(const std::vector<ComputerInspectElement>& elements) {
    std::size_t count = elements.size();
    for (const auto& element : elements) count += countInspected(element.children);
    return count;
  }

  platform::AccessibilityClient& client_;
  MacOSComputerTargetWindow target_;
  foundation::SystemClock clock_;
  MacOSComputerWindowResolver resolver_;
  MacOSComputerInspectExecutor executor_;
};

}  // namespace wayfern::bench
