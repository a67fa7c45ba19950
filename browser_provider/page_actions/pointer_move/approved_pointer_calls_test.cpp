// The steps the three pointer calls take before their operation: the argument refusal first, then the
// approved binding present and rebuilt equal, and only then the connection. A connection that refuses
// shows where a call got to, so nothing here needs a browser.
#include <gtest/gtest.h>

#include "browser_provider/page_actions/drag_path/drag_path_entry.hpp"
#include "browser_provider/page_actions/pointer_move/pointer_move_entry.hpp"
#include "browser_provider/page_actions/scroll_point/scroll_point_entry.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/testing/single_connection.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Request = BrowserProgramActionApprovalRequest;
using foundation::Json;

Json readArguments(std::string_view body) {
  return *foundation::readJson(R"({"target": {"browserInstanceId": "i", "connectionId": "c", "tabId": 7}, )" +
                               std::string(body) + "}");
}

BrowserPagePointerMoveBinding bindingAt(BrowserPageScrollPoint point) {
  return {{"i", "c", 7}, {"main", "loader-1", "http://site-a.test/"}, point, 0, std::nullopt, std::nullopt, false,
          false};
}

TEST(ApprovedPointerCalls, RefuseAMissingOrChangedApprovalBeforeTheConnectionIsAcquired) {
  const Json move = readArguments(R"("x": 10, "y": 20)");
  const Json wheel = readArguments(R"("x": 10, "y": 20, "scrollX": 0, "scrollY": 120)");
  const Json drag = readArguments(R"("path": [{"x": 10, "y": 20}, {"x": 30, "y": 20}])");
  auto wheelBinding = bindingAt({10, 20});
  wheelBinding.scrollDelta = BrowserPageScrollDelta{0, 120};
  auto dragBinding = bindingAt({10, 20});
  dragBinding.dragPath = std::vector<BrowserPageScrollPoint>{{10, 20}, {30, 20}};
  const auto moveApproval = *Request::makePointerMove(bindingAt({10, 20}), move, "call-1");
  const auto wheelApproval = *Request::makeScrollPoint(wheelBinding, wheel, "call-1");
  const auto dragApproval = *Request::makeDragPath(dragBinding, drag, "call-1");
  const auto clickApproval = *Request::makePointerClick(
      {{"i", "c", 7}, {"main", "loader-1", "http://site-a.test/"}, {10, 20}, BrowserPagePointerButton::left, 0, 1},
      readArguments(R"("x": 10, "y": 20)"), "call-1");
  const Failure refused = Failure::browserMethodUnavailable("connection refused by the test");
  struct Case {
    const char* method;
    Json arguments;
    const Request* approval;
    Failure expected;
  };
  const auto violation = [](const char* message) { return Failure::workerProtocolViolation(message); };
  const std::vector<Case> cases = {
      {"browser.page.move", move, nullptr, violation("page.move approval binding missing")},
      {"browser.page.move", readArguments(R"("x": 10)"), nullptr, violation("browser.page.move arguments invalid")},
      {"browser.page.move", move, &clickApproval, violation("page.move approval binding missing")},
      {"browser.page.move", readArguments(R"("x": 10, "y": 20, "modifiers": ["Shift"])"), &moveApproval,
       violation("page.move approval binding invalid")},
      {"browser.page.move", readArguments(R"("x": 10, "y": 21)"), &moveApproval,
       violation("page.move approval binding invalid")},
      {"browser.page.move", move, &moveApproval, refused},
      // A move's approval holds no wheel delta: it is no approval of a wheel.
      {"browser.page.scrollPoint", wheel, &moveApproval, violation("page.scrollPoint approval binding missing")},
      {"browser.page.scrollPoint", readArguments(R"("x": 10, "y": 20, "scrollX": 0, "scrollY": 121)"), &wheelApproval,
       violation("page.scrollPoint approval binding invalid")},
      {"browser.page.scrollPoint", wheel, &wheelApproval, refused},
      {"browser.page.dragPath", drag, &clickApproval, violation("page.dragPath approval binding missing")},
      {"browser.page.dragPath", readArguments(R"("path": [{"x": 10, "y": 20}, {"x": 31, "y": 20}])"), &dragApproval,
       violation("page.dragPath approval binding invalid")},
      {"browser.page.dragPath", drag, &dragApproval, refused},
  };
  PageActionEntries entries;
  const PageActionServices services{std::make_shared<foundation::VirtualClock>(), nullptr};
  addPointerMovePageActions(entries, services);
  addScrollPointPageActions(entries, services);
  addDragPathPageActions(entries, services);
  for (const auto& c : cases) {
    testing::SingleConnection connections(nullptr, nullptr);
    connections.refusal = refused;
    auto invocation = page_state_testing::newInvocationContext();
    const BrowserProgramJSONValue arguments(c.arguments);
    const auto executed = entries.find(c.method)->execute(
        BrowserOwnedCall{c.method, arguments, invocation.get(), c.approval, nullptr, nullptr, nullptr, connections});
    ASSERT_FALSE(executed) << c.method;
    EXPECT_EQ(executed.error(), c.expected) << c.method << " " << foundation::writeJson(c.arguments).value_or("");
    // Only a call whose approval held asked for its connection.
    EXPECT_EQ(connections.asked.size(), c.expected == refused ? 1U : 0U) << c.method;
  }
}

}  // namespace
}  // namespace browser_provider
