// The AT-SPI accessibility client reading the desktop target's whole window the way an inspection
// does: every element's role, subrole, title, value, enabled and focused flags, position, size and
// children, in one multiple-attribute read per element, walking the tree from the window (about 350
// elements with the 150 list rows). The baseline is one attribute read of the window (one round trip
// and the client's own work), so the figure per element says how many round trips an element costs.
// The benchmark starts a display of its own (Xvfb + openbox + the accessibility bus).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <vector>

#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"

namespace {

struct AccessibilityTreeBench {
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target;
  std::unique_ptr<platform::AtspiAccessibilityClient> client;
  platform::AccessibilityElement window;
};

[[noreturn]] void accessibilityTreeBenchFailed(const std::string& what) {
  std::cerr << "accessibility tree benchmark: " << what << "\n";
  std::abort();
}

// Made once per run, and stopped when the program ends.
AccessibilityTreeBench& accessibilityTreeBench() {
  static const std::unique_ptr<AccessibilityTreeBench> prepared = [] {
    auto bench = std::make_unique<AccessibilityTreeBench>();
    auto session = platform::testing::DesktopSession::start();
    if (!session) accessibilityTreeBenchFailed(session.error());
    bench->session = std::move(*session);
    auto target = platform::testing::DesktopTargetProgram::start(*bench->session);
    if (!target) accessibilityTreeBenchFailed(target.error());
    bench->target = std::move(*target);
    if (const auto opened = bench->target->openWindow("main", "Inspected"); !opened) {
      accessibilityTreeBenchFailed(opened.error());
    }
    auto client = platform::AtspiAccessibilityClient::open({bench->session->sessionBusAddress(),
                                                            bench->session->displayName(),
                                                            [](std::function<void()>) {}, nullptr, nullptr});
    if (!client) accessibilityTreeBenchFailed(client.error());
    bench->client = std::move(*client);
    const auto found = platform::testing::PostedWork().runUntil([&] {
      const auto windows = bench->client->copyAttributeValue(
          bench->client->applicationElement(bench->target->processID()), "AXWindows");
      const auto elements = windows ? windows->elementArray() : std::nullopt;
      if (!elements || elements->empty()) return false;
      bench->window = elements->front();
      return true;
    });
    if (!found) accessibilityTreeBenchFailed("the target's window never showed in the accessibility tree");
    return bench;
  }();
  return *prepared;
}

const std::vector<std::string> kInspectedAttributes{"AXRole",    "AXSubrole",  "AXTitle",   "AXValue",  "AXEnabled",
                                                    "AXFocused", "AXPosition", "AXSize",    "AXChildren"};

// The number of elements read; 0 when a read failed.
std::size_t inspectTree(platform::AccessibilityClient& client, const platform::AccessibilityElement& root) {
  std::deque<platform::AccessibilityElement> queue{root};
  std::size_t read = 0;
  while (!queue.empty()) {
    const auto element = queue.front();
    queue.pop_front();
    const auto values = client.copyMultipleAttributeValues(element, kInspectedAttributes);
    if (!values) return 0;
    ++read;
    for (const auto& child : values->back().elementArray().value_or(std::vector<platform::AccessibilityElement>{})) {
      queue.push_back(child);
    }
  }
  return read;
}

void BM_AtspiWholeWindowInspected(benchmark::State& state) {
  auto& bench = accessibilityTreeBench();
  std::size_t elements = 0;
  for (auto _ : state) {
    elements = inspectTree(*bench.client, bench.window);
    if (elements == 0) {
      state.SkipWithError("an element could not be read");
      return;
    }
  }
  state.counters["elements"] = static_cast<double>(elements);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * elements));
}
BENCHMARK(BM_AtspiWholeWindowInspected)->Unit(benchmark::kMillisecond);

void BM_AtspiOneAttributeRead(benchmark::State& state) {
  auto& bench = accessibilityTreeBench();
  for (auto _ : state) {
    if (!bench.client->copyAttributeValue(bench.window, "AXTitle")) {
      state.SkipWithError("the title could not be read");
      return;
    }
  }
}
BENCHMARK(BM_AtspiOneAttributeRead)->Unit(benchmark::kMicrosecond);

}  // namespace
