// An approved browser.page.clickPoint through the chain, from the executor's start to the answer of its
// last mouse event: the arguments decoded, the approval rebuilt and compared, the connection taken, then
// the pointer clicker's page session (tab check, debugger lease, the two document reads, the event
// subscription, Page.enable) and its three Input.dispatchMouseEvent, through the provider's broker
// client, the broker, our staged native host and the stand-in extension to Debian's chromium. The
// baseline is the same three Input.dispatchMouseEvent sent to a headless chromium page over its
// debugging pipe, the direct channel, in the same run. Goal: within 1.5 times the baseline. The watch for
// a navigation after the last event (250 ms) and the cleanup are not timed. Beside them,
// events_through_chain_us: the three events alone through the chain.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/browser_live_road.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/pointer_click/pointer_click_arguments.hpp"
#include "browser_provider/page_operations/pointer_click/page_pointer_clicker.hpp"
#include "browser_provider/page_operations/pointer_input/testing/forwarding_page_connection.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/prepared_sessions/frames/prepared_main_frame_read.hpp"
#include "browser_provider/service/testing/single_connection.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace {

using namespace wayfern::bench::browser_road;
using Clock = std::chrono::steady_clock;

// The page connection of the clicker, noting when its first mouse event went out and when the answer of
// the last one came back.
class AcknowledgementClock final : public browser_provider::testing::ForwardingPageConnection {
 public:
  using ForwardingPageConnection::ForwardingPageConnection;

  std::optional<Clock::time_point> firstMove;
  std::optional<Clock::time_point> lastRelease;

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(const JsonObject& arguments) override {
    const auto type = mouseEventType(arguments);
    if (type == "mouseMoved") firstMove = Clock::now();
    auto answer = ForwardingPageConnection::call(arguments);
    if (type == "mouseReleased") lastRelease = Clock::now();
    return answer;
  }

 private:
  static std::string mouseEventType(const JsonObject& arguments) {
    const auto* list = foundation::findMember(arguments, "arguments");
    const auto* array = list != nullptr ? list->ifArray() : nullptr;
    if (array == nullptr || array->size() != 3 || array->at(1) != Json("Input.dispatchMouseEvent")) return "";
    const auto* type = array->at(2).findString("type");
    return type != nullptr ? *type : "";
  }
};

// The click the benchmark approves: the counter of the pointer click page.
Json clickArguments(const BrowserPageTarget& target) {
  return JsonObject{{"target", target.jsonValue()}, {"x", 100}, {"y", 40}};
}

class ApprovedClickRoad {
 public:
  ApprovedClickRoad()
      : shown_(road_.connectedTab()),
        connection_(std::make_shared<CorvaneZurireviBrowserConnection>(shown_.record, shown_.client)),
        connections_(connection_, shown_.client),
        target_{shown_.record.browserInstanceID, shown_.record.connectionID, shown_.tab},
        arguments_(clickArguments(target_)) {}

  const LiveRoad& road() const { return road_; }
  // Of each click, the microseconds from its first mouse event sent to its last one's answer.
  std::vector<double> eventTimes;

  // The approval as the builder makes it, on the document the tab shows now (not timed).
  BrowserProgramActionApprovalRequest approve() {
    BrokerPageSessionConnection pages(*shown_.client, *connection_);
    CorvaneZurireviDebuggerPageSession session(pages, clock_, target_, CorvaneZurireviPageOperation::move,
                                               clock_.now() + std::chrono::seconds(10));
    auto document = runMainFrameRead(session);
    if (!document) throw std::runtime_error("no main frame: " + document.error().code());
    const BrowserPagePointerClickBinding binding{target_, *document, {100, 40}, BrowserPagePointerButton::left, 0, 1};
    auto approval = BrowserProgramActionApprovalRequest::makePointerClick(binding, arguments_, "subcall-1");
    if (!approval) throw std::runtime_error("no approval: " + approval.error().code());
    return *approval;
  }

  // Microseconds from the executor's start to the answer of the click's last mouse event.
  double clickApproved(const BrowserProgramActionApprovalRequest& approved) {
    const auto start = Clock::now();
    auto request = decodePointerClickArguments(arguments_, 1, "page.clickPoint");
    if (!request) throw std::runtime_error("the arguments were refused");
    auto binding = requireApprovedBinding(&approved, &BrowserProgramActionApprovalRequest::pointerClickBinding,
                                          "page.clickPoint");
    if (!binding) throw std::runtime_error("no binding");
    if (!requireRebuiltApproval(BrowserProgramActionApprovalRequest::makePointerClick(**binding, arguments_,
                                                                                       approved.programSubcallID),
                                approved, "page.clickPoint")) {
      throw std::runtime_error("the approval did not rebuild equal");
    }
    auto connection = acquireTargetConnection(connections_, request->target);
    if (!connection) throw std::runtime_error("no connection");
    BrokerPageSessionConnection pages(*shown_.client, **connection);
    AcknowledgementClock noted(pages);
    const ProducedPointerClick produced{*request, approved};
    auto clicked = CorvaneZurireviPagePointerClicker::clickPoint(
        noted, clock_, request->target, *invocation_, {},
        [&](CorvaneZurireviDebuggerPageSession&) -> std::expected<ProducedPointerClick, BrowserProgramFailure> {
          return produced;
        });
    if (!clicked || !noted.firstMove || !noted.lastRelease) throw std::runtime_error("the click failed");
    eventTimes.push_back(std::chrono::duration<double, std::micro>(*noted.lastRelease - *noted.firstMove).count());
    return std::chrono::duration<double, std::micro>(*noted.lastRelease - start).count();
  }

 private:
  LiveRoad road_{"/pages/pointer_click.html"};
  LiveRoadTab shown_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
  browser_provider::testing::SingleConnection connections_;
  BrowserPageTarget target_;
  Json arguments_;
  foundation::SystemClock clock_;
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

// Microseconds of the same three mouse events sent straight to the page.
double clickDirectly(PipePage& page) {
  const auto event = [](std::string type, std::string button, int buttons, std::optional<int> clickCount) {
    JsonObject parameters{{"type", std::move(type)}, {"x", 100.0},         {"y", 40.0},
                          {"button", std::move(button)}, {"buttons", buttons}, {"modifiers", 0}};
    if (clickCount) parameters.emplace("clickCount", *clickCount);
    return Json(std::move(parameters));
  };
  const Json events[] = {event("mouseMoved", "none", 0, std::nullopt), event("mousePressed", "left", 1, 1),
                         event("mouseReleased", "left", 0, 1)};
  const auto start = Clock::now();
  for (const auto& each : events) {
    if (!page.command("Input.dispatchMouseEvent", each)) throw std::runtime_error("a direct mouse event failed");
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void ApprovedClickPointThroughTheChainAgainstThreeDirectMouseEvents(benchmark::State& state) {
  platform::ignoreBrokenPipeSignal();
  ApprovedClickRoad road;
  PipePage direct(road.road().root() / "pipe-profile", road.road().pageURL());
  wayfern::bench::measureSideBySide(
      state, [&] { return road.clickApproved(road.approve()); }, [&] { return clickDirectly(direct); });
  // The three events alone through the chain, where the session's own steps before them are left out.
  state.counters["events_through_chain_us"] = wayfern::bench::medianOf(road.eventTimes);
}
BENCHMARK(ApprovedClickPointThroughTheChainAgainstThreeDirectMouseEvents)
    ->Iterations(wayfern::bench::measuredOrShort(30))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
