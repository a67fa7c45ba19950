// The computer-use accessibility reader against a simulated target whose every call takes 1 ms of
// virtual time, so the figures count the target's round trips as its latency makes them cost:
// - element facts of a button through one multiple-attribute call, against the same read when the
//   target offers no such call and every attribute is read one by one;
// - the child list of an element with 5,000 children (read in chunks of 100 and capped at 4,096)
//   within an observation, against one with 100 children (plain reads).
// Each side builds its reader afresh, so no cache of an earlier iteration answers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"

namespace {

using namespace std::chrono_literals;
using platform::AccessibilityValue;
using wayfern::MacOSComputerAccessibilityReader;

constexpr std::int32_t kBenchTarget = 5151;
constexpr auto kCallLatency = 1ms;

struct SimulatedTarget {
  foundation::VirtualClock clock;
  platform::SimulatedAccessibility accessibility{&clock};
  SimulatedTarget() {
    accessibility.addApplication(kBenchTarget);
    accessibility.setCallLatency(kBenchTarget, kCallLatency);
  }
  MacOSComputerAccessibilityReader reader(bool observing) {
    MacOSComputerAccessibilityReader result;
    result.client = &accessibility;
    result.clock = &clock;
    result.windowID = 1;
    result.deadline = clock.now() + 1h;
    if (observing) {
      result.observationDiagnostics =
          std::make_shared<wayfern::MacOSComputerAXObservationDiagnostics>(accessibility, clock, result.deadline);
    }
    return result;
  }
  // The virtual microseconds `read` took.
  template <class Read>
  double virtualMicroseconds(Read read) {
    const auto start = clock.now();
    if (!read()) std::abort();
    return std::chrono::duration<double, std::micro>(clock.now() - start).count();
  }
};

platform::AccessibilityElement benchButton(platform::SimulatedAccessibility& accessibility) {
  const auto button = accessibility.addElement(kBenchTarget, "AXButton");
  accessibility.setAttribute(button, "AXTitle", AccessibilityValue::string("Save"));
  accessibility.setAttribute(button, "AXDescription", AccessibilityValue::string("Saves the document"));
  accessibility.setAttribute(button, "AXEnabled", AccessibilityValue::boolean(true));
  accessibility.setAttribute(button, "AXFocused", AccessibilityValue::boolean(false), true);
  accessibility.setActions(button, {"AXPress"});
  return button;
}

void ElementFactsMultipleAttributeCallAgainstOneByOne(benchmark::State& state) {
  SimulatedTarget batched;
  SimulatedTarget oneByOne;
  oneByOne.accessibility.failNextCalls(platform::SimulatedAccessibilityCall::copyMultipleAttributeValues,
                                       platform::AccessibilityError::notImplemented, platform::kEverySimulatedCall);
  const auto batchedButton = benchButton(batched.accessibility);
  const auto oneByOneButton = benchButton(oneByOne.accessibility);
  const wayfern::MacOSComputerPageActionDirections pageScroll;
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        return batched.virtualMicroseconds(
            [&] { return wayfern::readElementFacts(batchedButton, batched.reader(false), pageScroll).has_value(); });
      },
      [&] {
        return oneByOne.virtualMicroseconds(
            [&] { return wayfern::readElementFacts(oneByOneButton, oneByOne.reader(false), pageScroll).has_value(); });
      });
}
BENCHMARK(ElementFactsMultipleAttributeCallAgainstOneByOne)->Iterations(wayfern::bench::measuredOrShort(20));

platform::AccessibilityElement benchList(platform::SimulatedAccessibility& accessibility, std::size_t count) {
  const auto list = accessibility.addElement(kBenchTarget, "AXList");
  std::vector<platform::AccessibilityElement> rows;
  for (std::size_t i = 0; i < count; ++i) rows.push_back(accessibility.addElement(kBenchTarget, "AXRow"));
  accessibility.setAttribute(list, "AXChildren", AccessibilityValue::elements(rows));
  return list;
}

void ChildrenOf5000Against100(benchmark::State& state) {
  SimulatedTarget target;
  const auto large = benchList(target.accessibility, 5000);
  const auto small = benchList(target.accessibility, 100);
  wayfern::bench::measureSideBySide(
      state,
      [&] { return target.virtualMicroseconds([&] { return target.reader(true).readChildren(large).has_value(); }); },
      [&] { return target.virtualMicroseconds([&] { return target.reader(true).readChildren(small).has_value(); }); });
}
BENCHMARK(ChildrenOf5000Against100)->Iterations(wayfern::bench::measuredOrShort(20));

}  // namespace
