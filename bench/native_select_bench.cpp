// An approved selection among the 4,096 options of a native select, through a prepared page session to
// Debian's chromium, in one prepared session: both checks after approval (frame, document, accessibility identity, the
// whole option catalog read and matched again) and the one page function that checks the catalog, selects, fires input
// and change and reads the selection back; beside one Runtime.callFunctionOn that sets the value directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/element_actions/semantic_revalidation/fill_accessibility_element.hpp"
#include "browser_provider/page_operations/native_select/select_execution.hpp"
#include "browser_provider/page_operations/native_select/select_option_resolution.hpp"
#include "browser_provider/page_operations/native_select/select_revalidation.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/frames/testing/chromium_page_connection.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

namespace {

using namespace browser_provider;
using foundation::JsonObject;
using Session = CorvaneZurireviDebuggerPageSession;
using Failure = BrowserProgramFailure;

struct ManyOptions {
  std::string objectID;
  BrowserPageActionElementBinding element;
};

// The "#many" select as a snapshot reference binds it, and its remote object for the baseline.
std::expected<ManyOptions, Failure> findManyOptions(Session& session, const BrowserPageTarget& target) {
  auto mainFrame = fetchFrameTree(session);
  if (!mainFrame) return std::unexpected(mainFrame.error());
  auto object = session.sendCommand("Runtime.evaluate", JsonObject{{"expression", "document.getElementById('many')"}});
  if (!object) return std::unexpected(object.error());
  const auto objectID = *object->find("result")->findString("objectId");
  auto described = session.sendCommand("DOM.describeNode", JsonObject{{"objectId", objectID}});
  if (!described) return std::unexpected(described.error());
  const auto backendNodeID = *described->find("node")->find("backendNodeId")->ifInteger();
  auto tree = session.sendCommand("Accessibility.getPartialAXTree",
                                  JsonObject{{"backendNodeId", backendNodeID}, {"fetchRelatives", false}});
  if (!tree) return std::unexpected(tree.error());
  auto node = parseFillAXNodes(*tree, backendNodeID);
  if (!node) return std::unexpected(node.error());
  return ManyOptions{objectID,
                     {"snapshot-1", "e1", target, *mainFrame, node->accessibilityNodeID, backendNodeID, node->role,
                      node->name, BrowserPageActionElementResolutionKind::snapshotReference, std::nullopt}};
}

// The selection of option `to` while option `from` is selected.
BrowserPageSelectBinding selecting(const BrowserPageSelectBinding& observed, std::int64_t from, std::int64_t to) {
  auto select = observed;
  for (auto& option : select.control.options) option.selected = option.index == from;
  select.requestedOptions = {BrowserPageSelectOptionByIndex{to}};
  select.resolvedOptions = *resolveRequestedSelectOptions(select.requestedOptions, false, select.control.options);
  return select;
}

void NativeSelectAmongFourThousandNinetySixOptionsAgainstOneCallFunctionOn(benchmark::State& state) {
  foundation::testing::TemporaryDirectory profile;
  auto browser = testing::ChromiumDebuggingPipe::start(profile.path());
  if (!browser) return state.SkipWithError(browser.error().c_str());
  stand_ins::FixturePagesServer pages(foundation::testing::buildPath("STAND_IN_FIXTURE_PAGES"));
  testing::ChromiumPageConnection connection(*browser);
  auto tab = connection.openTab(pages.url(stand_ins::kFixtureSiteA, "/pages/native_select.html"));
  if (!tab) return state.SkipWithError(tab.error().c_str());
  foundation::SystemClock clock;
  const BrowserPageTarget target{"instance", "connection", *tab};
  // One session for the whole run, as one approved call has: what is timed is the selection's own work.
  Session session(connection, clock, target, CorvaneZurireviPageOperation::select,
                  clock.now() + std::chrono::minutes(10));
  std::optional<std::string> failure;
  auto ran = runPrepared(session, [&](Session& prepared) -> std::expected<void, Failure> {
    auto many = findManyOptions(prepared, target);
    if (!many) return std::unexpected(many.error());
    auto control = revalidateSelectControl(prepared, many->element);
    if (!control) return std::unexpected(control.error());
    const BrowserPageSelectBinding observed{many->element, *control, {}, {}};
    // Each selection flips between the first and the last option, so each one changes the page.
    const BrowserPageSelectBinding toLast = selecting(observed, 0, 4095);
    const BrowserPageSelectBinding toFirst = selecting(observed, 4095, 0);
    const auto approvalOf = [](const BrowserPageSelectBinding& select) {
      return *BrowserProgramActionApprovalRequest::makeSelect(select, "browser.page.select", JsonObject{}, "subcall-1",
                                                              false);
    };
    const auto toLastApproval = approvalOf(toLast);
    const auto toFirstApproval = approvalOf(toFirst);
    bool atLast = false;
    // Where the time goes: each check and the execution apart.
    std::vector<double> approvedCheck, beforeCheck, execution;
    const auto selection = [&] {
      const auto& select = atLast ? toFirst : toLast;
      const auto& approval = atLast ? toFirstApproval : toLastApproval;
      std::expected<void, Failure> done;
      const auto timed = [&](std::vector<double>& into, auto step) {
        if (done) into.push_back(wayfern::bench::microsecondsOf(step));
      };
      timed(approvedCheck, [&] { done = revalidateApprovedSelect(prepared, select, approval); });
      timed(beforeCheck, [&] { done = revalidateSelectBeforeBackgroundDispatch(prepared, select); });
      timed(execution, [&] { done = executeSelect(prepared, select, approval); });
      if (!done) failure = done.error().code();
      atLast = !atLast;
    };
    const auto direct = [&] {
      const JsonObject value{{"value", atLast ? "v4095" : "v0"}};
      auto answer = prepared.sendCommand("Runtime.callFunctionOn",
                                         JsonObject{{"objectId", many->objectID},
                                                    {"functionDeclaration", "function (value) { this.value = value; }"},
                                                    {"arguments", foundation::JsonArray{value}},
                                                    {"returnByValue", true}});
      if (!answer) failure = answer.error().code();
    };
    wayfern::bench::timeSideBySide(state, selection, direct);
    state.counters["approved_check_us"] = wayfern::bench::medianOf(approvedCheck);
    state.counters["before_check_us"] = wayfern::bench::medianOf(beforeCheck);
    state.counters["execution_us"] = wayfern::bench::medianOf(execution);
    return {};
  });
  if (!ran) failure = ran.error().code();
  if (failure) state.SkipWithError(failure->c_str());
}
BENCHMARK(NativeSelectAmongFourThousandNinetySixOptionsAgainstOneCallFunctionOn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(40));

}  // namespace

BENCHMARK_MAIN();
