// An approved navigation timed through the whole road: the page operation on the provider's broker
// client, the provider in broker mode, our staged native host, the stand-in extension and Debian's
// chromium, from the operation's start to the new document's first DOM content or load event and the frame
// read after it. Beside it, on a headless chromium over --remote-debugging-pipe, one Page.navigate and the
// wait for its load event. Each round goes to a URL of its own, so every navigation loads a new document.
// Beside them (session_us): the median of a bare page session on the road, the tab checked, its debugger
// leased, its frame tree read and the lease given back, the share every page operation pays before its own
// work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/browser_live_road.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/page_operations/navigation/page_navigation.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/prepared_sessions/frames/prepared_main_frame_read.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace {

using namespace wayfern::bench;
using namespace wayfern::bench::browser_road;

// Microseconds of one navigation of the live tab to `url` through the road, to its result.
double navigateThroughTheRoad(const LiveRoadTab& tab, const std::string& url) {
  static const foundation::SystemClock clock;
  CorvaneZurireviBrowserConnection connection(tab.record, tab.client);
  BrokerPageSessionConnection pages(*tab.client, connection);
  const BrowserPageTarget target{tab.record.browserInstanceID, tab.record.connectionID, tab.tab};
  const Json arguments = JsonObject{{"target", target.jsonValue()}, {"url", url}};
  const auto approval = BrowserProgramActionApprovalRequest::makeNavigate(target, url, arguments, "bench");
  if (!approval) throw std::runtime_error("no approval: " + approval.error().code());
  const auto invocation = page_state_testing::newInvocationContext();
  const auto start = std::chrono::steady_clock::now();
  const auto result = navigatePage(pages, clock, {target, url}, *approval, *invocation);
  const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  if (!result) throw std::runtime_error("the navigation failed: " + result.error().code());
  return elapsed;
}

// Microseconds of one Page.navigate of the pipe's page to `url` and the wait for its load event.
double navigateOverThePipe(PipePage& page, const std::string& url) {
  auto& browser = page.browser();
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + 10s;
  const auto id = browser.send("Page.navigate", JsonObject{{"url", url}}, page.session());
  if (!browser.answer(id, deadline)) throw std::runtime_error("Page.navigate had no answer");
  while (true) {
    const auto event = browser.nextEvent(deadline);
    if (!event) throw std::runtime_error("no load event");
    const auto* method = foundation::findString(*event, "method");
    if (method != nullptr && *method == "Page.loadEventFired") break;
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Microseconds of one main-frame read in a page session of its own on the live tab.
double bareSessionOnTheRoad(const LiveRoadTab& tab) {
  static const foundation::SystemClock clock;
  CorvaneZurireviBrowserConnection connection(tab.record, tab.client);
  BrokerPageSessionConnection pages(*tab.client, connection);
  const BrowserPageTarget target{tab.record.browserInstanceID, tab.record.connectionID, tab.tab};
  CorvaneZurireviDebuggerPageSession session(pages, clock, target, CorvaneZurireviPageOperation::navigate,
                                             clock.now() + 10s);
  const auto start = std::chrono::steady_clock::now();
  const auto read = runMainFrameRead(session);
  const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  if (!read) throw std::runtime_error("the frame read failed: " + read.error().code());
  return elapsed;
}

void NavigationThroughTheRoadAgainstPageNavigateAndItsLoadEvent(benchmark::State& state) {
  platform::ignoreBrokenPipeSignal();
  LiveRoad road;
  const LiveRoadTab tab = road.connectedTab();
  PipePage pipe(road.root() / "pipe-profile");
  if (!pipe.browser().command("Page.enable", JsonObject{}, pipe.session())) throw std::runtime_error("no Page.enable");
  int round = 0;
  const auto nextURL = [&] {
    return road.pages().url(stand_ins::kFixtureSiteA, "/pages/done.html?round=" + std::to_string(++round));
  };
  measureSideBySide(state, [&] { return navigateThroughTheRoad(tab, nextURL()); },
                    [&] { return navigateOverThePipe(pipe, nextURL()); });
  std::vector<double> sessions;
  for (int index = 0; index < 10; ++index) sessions.push_back(bareSessionOnTheRoad(tab));
  state.counters["session_us"] = medianOf(std::move(sessions));
}
BENCHMARK(NavigationThroughTheRoadAgainstPageNavigateAndItsLoadEvent)
    ->Iterations(wayfern::bench::measuredOrShort(30))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
