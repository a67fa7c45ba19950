// The element click sequence on a top-level button in chromium, without its fixed 50 ms pause between the
// two geometry readings, beside the three mouse events it ends with sent alone to the same point: what the
// checks, the scroll, the readings, the document check and the release cost on top of the input itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/locator/click_sequence/element_click_sequence.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/frames/testing/chromium_page_connection.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

namespace {

using namespace browser_provider;
using foundation::JsonObject;

struct ClickTab {
  foundation::testing::TemporaryDirectory profile;
  std::optional<testing::ChromiumDebuggingPipe> browser;
  std::unique_ptr<stand_ins::FixturePagesServer> pages;
  std::optional<testing::ChromiumPageConnection> connection;
  foundation::SystemClock clock;
  BrowserPageTarget target;

  CorvaneZurireviDebuggerPageSession session() {
    return {*connection, clock, target, CorvaneZurireviPageOperation::click, clock.now() + std::chrono::seconds(30)};
  }
};

// Chromium showing the click sequence page, its debugger held; or why not.
std::expected<std::unique_ptr<ClickTab>, std::string> openClickTab() {
  auto tab = std::make_unique<ClickTab>();
  auto started = testing::ChromiumDebuggingPipe::start(tab->profile.path());
  if (!started) return std::unexpected(started.error());
  tab->browser.emplace(std::move(*started));
  tab->pages =
      std::make_unique<stand_ins::FixturePagesServer>(foundation::testing::buildPath("STAND_IN_FIXTURE_PAGES"));
  tab->connection.emplace(*tab->browser);
  auto id = tab->connection->openTab(tab->pages->url(stand_ins::kFixtureSiteA, "/pages/click_sequence.html"));
  if (!id) return std::unexpected(id.error());
  tab->target = BrowserPageTarget{"instance", "connection", *id};
  auto leasing = tab->session();
  if (!leasing.acquireDebuggerLease()) return std::unexpected("the tab's debugger cannot be held");
  return tab;
}

// The approved binding of the page's still button.
std::expected<BrowserPageActionElementBinding, std::string> stillButton(ClickTab& tab) {
  auto session = tab.session();
  auto found = session.sendCommand("Runtime.evaluate",
                                   JsonObject{{"expression", "document.getElementById('still')"}});
  const auto* result = found ? found->find("result") : nullptr;
  const auto* objectID = result != nullptr ? result->findString("objectId") : nullptr;
  if (objectID == nullptr) return std::unexpected("no still button on the page");
  auto described = session.sendCommand("DOM.describeNode", JsonObject{{"objectId", *objectID}});
  (void)session.sendCommand("Runtime.releaseObject", JsonObject{{"objectId", *objectID}});
  const auto* node = described ? described->find("node") : nullptr;
  const auto* backend = node != nullptr ? node->find("backendNodeId") : nullptr;
  auto mainFrame = fetchFrameTree(session);
  if (backend == nullptr || backend->ifInteger() == nullptr || !mainFrame) {
    return std::unexpected("the still button cannot be described");
  }
  BrowserPageActionElementBinding binding;
  binding.target = tab.target;
  binding.mainFrame = *mainFrame;
  binding.backendDOMNodeID = *backend->ifInteger();
  binding.resolutionKind = BrowserPageActionElementResolutionKind::locator;
  return binding;
}

void ElementClickSequenceWithoutItsPauseAgainstItsMouseEvents(benchmark::State& state) {
  auto tab = openClickTab();
  if (!tab) return state.SkipWithError(tab.error().c_str());
  auto binding = stillButton(**tab);
  if (!binding) return state.SkipWithError(binding.error().c_str());
  BrowserProgramActionApprovalRequest approval;
  approval.method = "browser.locator.click";
  approval.operationDigest = std::string(64, 'b');
  bool failed = false;
  BrowserPageClickPoint point;
  const auto sequence = [&] {
    auto session = (*tab)->session();
    auto clicked = clickActionElement(session, {*binding, approval, false, 1, [](auto) {}});
    if (clicked) point = *clicked;
    failed = failed || !clicked;
  };
  const auto eventsAlone = [&] {
    auto session = (*tab)->session();
    for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
      const bool pressed = std::string_view(type) == "mousePressed";
      auto sent = session.sendCommand("Input.dispatchMouseEvent",
                                      JsonObject{{"type", type}, {"x", point.x}, {"y", point.y}, {"button", "left"},
                                                 {"buttons", pressed ? 1 : 0}, {"clickCount", 1}, {"modifiers", 0}});
      failed = failed || !sent;
    }
  };
  sequence();  // the point the events alone go to
  wayfern::bench::measureSideBySide(
      state, [&] { return wayfern::bench::microsecondsOf(sequence); },
      [&] { return wayfern::bench::microsecondsOf(eventsAlone); });
  if (failed) state.SkipWithError("a click or a mouse event failed");
}
BENCHMARK(ElementClickSequenceWithoutItsPauseAgainstItsMouseEvents)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(100));

}  // namespace

BENCHMARK_MAIN();
