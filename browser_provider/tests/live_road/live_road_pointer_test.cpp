// A program's pointer calls over the whole road: the page action dispatch's entries on the provider's
// broker client, the provider in broker mode, chromium with the stand-in extension, and the pointer
// fixture page. Each call's approval is prepared, then the call executed as the service runs it; the page
// itself says what reached it.
#include <gtest/gtest.h>

#include <thread>

#include "browser_provider/page_actions/dispatch/page_action_dispatch.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/tests/live_road/live_road_broker_tab.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadPointer : public LiveRoadBrokerTab {
 protected:
  void SetUp() override {
    LiveRoadBrokerTab::SetUp();
    if (HasFatalFailure()) return;
    openBrokerTab("/pages/pointer_drag.html");
  }

  Json arguments(JsonObject call) const {
    call.emplace("target", pageTarget().jsonValue());
    return call;
  }

  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepare(
      std::string_view method, const BrowserProgramJSONValue& value) {
    return dispatch_.prepareApproval(method, value, "subcall-1", *invocation_, *connections_);
  }
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(
      std::string_view method, const BrowserProgramJSONValue& value,
      const BrowserProgramActionApprovalRequest* approved) {
    return dispatch_.execute(
        BrowserOwnedCall{method, value, invocation_.get(), approved, nullptr, nullptr, nullptr, *connections_});
  }

  PageActionDispatch dispatch_{pageActionEntries({std::make_shared<foundation::SystemClock>(), nullptr})};
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(LiveRoadPointer, ADeclinedDragLeavesTheSliderWhereItWasAndAnApprovedOneMovesIt) {
  const BrowserProgramJSONValue drag(
      arguments({{"path", JsonArray{JsonObject{{"x", 30}, {"y", 50}}, JsonObject{{"x", 130}, {"y", 50}},
                                    JsonObject{{"x", 320}, {"y", 50}}}},
                 {"validateViewport", true}}));
  auto approval = prepare("browser.page.dragPath", drag);
  ASSERT_TRUE(approval) << failureText(approval.error());
  ASSERT_TRUE(approval->has_value());
  EXPECT_EQ((*approval)->message, "Corvane Talvo will drag along a path in the selected Chrome tab.");

  // Declined: the call comes without the approval, and nothing reaches the page.
  auto declined = execute("browser.page.dragPath", drag, nullptr);
  ASSERT_FALSE(declined);
  EXPECT_EQ(declined.error(), BrowserProgramFailure::workerProtocolViolation("page.dragPath approval binding missing"));
  EXPECT_EQ(pageValue("window.pointerLog"), Json(JsonArray{}));
  EXPECT_EQ(pageValue("document.getElementById('track').dataset.value"), Json("0"));

  auto dragged = execute("browser.page.dragPath", drag, &**approval);
  ASSERT_TRUE(dragged) << failureText(dragged.error());
  EXPECT_EQ(pageValue("document.getElementById('track').dataset.value"), Json("75"));
  EXPECT_EQ(pageValue("window.pointerLog"),
            Json(JsonArray{"mousemove:0", "mousedown:1", "mousemove:1", "mousemove:1", "mouseup:0"}));
  EXPECT_EQ(*dragged->find("input")->find("pathPointCount"), Json(3));
}

TEST_F(LiveRoadPointer, AnApprovedMoveHoversAndAnApprovedWheelAtTheCentreScrollsThePage) {
  const BrowserProgramJSONValue move(arguments({{"x", 100}, {"y", 150}}));
  auto moveApproval = prepare("browser.page.move", move);
  ASSERT_TRUE(moveApproval && moveApproval->has_value()) << failureText(moveApproval.error());
  auto moved = execute("browser.page.move", move, &**moveApproval);
  ASSERT_TRUE(moved) << failureText(moved.error());
  EXPECT_EQ(pageValue("document.getElementById('hover').textContent"), Json("Hovered"));

  const BrowserProgramJSONValue wheel(
      arguments({{"scrollX", 0}, {"scrollY", 300}, {"point", JsonObject{{"kind", "viewportCenter"}}}}));
  // The approval binds the viewport's centre: the window is let settle first, as a freshly started browser's
  // may still be resized by the window manager (an approval taken during that is rightly stale).
  const auto viewport = [&] { return pageValue("window.visualViewport.width + 'x' + window.visualViewport.height"); };
  for (auto [last, round] = std::pair{viewport(), 0}; round < 20; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto now = viewport();
    if (now == last) break;
    last = std::move(now);
  }
  auto wheelApproval = prepare("browser.page.scrollPoint", wheel);
  ASSERT_TRUE(wheelApproval && wheelApproval->has_value()) << failureText(wheelApproval.error());
  // A move's approval is no approval of a wheel.
  auto refused = execute("browser.page.scrollPoint", wheel, &**moveApproval);
  ASSERT_FALSE(refused);
  EXPECT_EQ(pageValue("window.scrollY"), Json(0));
  auto scrolled = execute("browser.page.scrollPoint", wheel, &**wheelApproval);
  ASSERT_TRUE(scrolled) << failureText(scrolled.error());
  EXPECT_EQ(pageValue("window.scrollY"), Json(300));
  EXPECT_EQ(*scrolled->find("input")->find("events"), Json(JsonArray{"mouseMoved", "synthesizeScrollGesture"}));
}

}  // namespace
}  // namespace browser_provider
