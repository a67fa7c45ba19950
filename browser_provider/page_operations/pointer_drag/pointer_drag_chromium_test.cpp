// Drags, moves and wheels at a point in Debian's chromium on the pointer fixture page: the page itself
// reports what the input did (the slider's value, the mouse events in order, the hover, the scroll).
#include <gtest/gtest.h>

#include "browser_provider/locator/click/testing/click_page_bed.hpp"
#include "browser_provider/page_operations/point_scroll/point_scroll.hpp"
#include "browser_provider/page_operations/pointer_drag/pointer_drag.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using Failure = BrowserProgramFailure;
using Point = BrowserPageScrollPoint;
using Request = BrowserProgramActionApprovalRequest;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

class PointerChromiumBed : public testing::ClickPageBed {
 protected:
  // The pointer page in a tab of its own whose debugger each operation leases for itself.
  void openPointerPage() {
    open("pointer_drag.html");
    ASSERT_TRUE(chromium_->releaseDebuggerLease(tabID_, clock_.now() + std::chrono::seconds(2)));
  }
  std::expected<BrowserPagePointerMoveBinding, Failure> approvedDrag(const BrowserPagePointerDragRequest& request) {
    auto document = prepareDragPath(*chromium_, clock_, request);
    if (!document) return std::unexpected(document.error());
    return BrowserPagePointerMoveBinding{request.target, *document,    request.path.front(),     request.modifiers,
                                         std::nullopt,   request.path, request.validateViewport, false};
  }
  std::expected<BrowserPageMainFrame, Failure> currentDocument() {
    auto reading = prepareDragPath(*chromium_, clock_, {target(), {{0, 0}}, 0, false});
    return reading;
  }
  // What `expression` gives in the page, read under a lease of its own between the operations.
  Json pageValue(std::string_view expression) {
    auto reading = session();
    if (!reading.acquireDebuggerLease()) return Json("<no lease>");
    const Json value = evaluate(expression);
    (void)reading.releaseDebuggerLease();
    return value;
  }
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(PointerChromiumBed, ADragAlongThePathMovesTheSliderAndThePageSeesEachEventInOrder) {
  openPointerPage();
  const BrowserPagePointerDragRequest request{target(), {{30, 50}, {120, 50}, {220, 50}}, 0, true};
  auto binding = approvedDrag(request);
  ASSERT_TRUE(binding) << binding.error().code();
  const auto approval = Request::makeDragPath(*binding, JsonObject{}, "call-1");
  ASSERT_TRUE(approval);
  auto dragged = dragPath(*chromium_, clock_, *approval, request, *invocation_);
  ASSERT_TRUE(dragged) << dragged.error().code();
  EXPECT_EQ(pageValue("document.getElementById('track').dataset.value"), Json("50"));
  EXPECT_EQ(pageValue("window.pointerLog"),
            Json(JsonArray{"mousemove:0", "mousedown:1", "mousemove:1", "mousemove:1", "mouseup:0"}));
  EXPECT_EQ(*dragged->find("input")->find("eventCount"), Json(5));
  EXPECT_EQ(*dragged->find("input")->find("viewportValidated"), Json(true));
}

TEST_F(PointerChromiumBed, AnApprovalOfADocumentThatWasReloadedSendsNothing) {
  openPointerPage();
  const BrowserPagePointerDragRequest request{target(), {{30, 50}, {220, 50}}, 0, false};
  auto binding = approvedDrag(request);
  ASSERT_TRUE(binding) << binding.error().code();
  const auto approval = Request::makeDragPath(*binding, JsonObject{}, "call-1");
  pageValue("location.reload(); true");
  for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit;
       std::chrono::steady_clock::now() < giveUp;) {
    auto now = currentDocument();
    if (now && now->loaderID != binding->sourceDocument.loaderID &&
        pageValue("document.readyState") == Json("complete")) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  auto dragged = dragPath(*chromium_, clock_, *approval, request, *invocation_);
  ASSERT_FALSE(dragged);
  EXPECT_EQ(dragged.error().kind(), Failure::Case::actionApprovalStale);
  EXPECT_EQ(dragged.error().payloadAs<OperationReasonPayload>().reason, "page-document-changed-before-pointer-drag");
  EXPECT_EQ(pageValue("window.pointerLog"), Json(JsonArray{}));
  EXPECT_EQ(pageValue("document.getElementById('track').dataset.value"), Json("0"));
}

TEST_F(PointerChromiumBed, AMoveHoversTheElementUnderThePoint) {
  openPointerPage();
  auto document = currentDocument();
  ASSERT_TRUE(document) << document.error().code();
  const BrowserPagePointerMoveBinding binding{target(), *document,    {100, 150}, 0,
                                              std::nullopt, std::nullopt, false,      false};
  const auto approval = Request::makePointerMove(binding, JsonObject{}, "call-1");
  auto moved = move(*chromium_, clock_, {target(), {100, 150}, 0}, *approval, *invocation_);
  ASSERT_TRUE(moved) << moved.error().code();
  EXPECT_EQ(pageValue("document.getElementById('hover').textContent"), Json("Hovered"));
  EXPECT_EQ(pageValue("window.pointerLog"), Json(JsonArray{"mousemove:0"}));
  EXPECT_EQ(*moved->find("input")->find("events"), Json(JsonArray{"mouseMoved"}));
}

TEST_F(PointerChromiumBed, AWheelAtAPointOrAtTheCentreScrollsTheLongPageByItsDelta) {
  openPointerPage();
  auto document = currentDocument();
  ASSERT_TRUE(document) << document.error().code();
  const BrowserPagePointerScrollRequest atPoint{target(), Point{300, 300}, {0, 400}, 0};
  const BrowserPagePointerMoveBinding pointBinding{
      target(), *document, {300, 300}, 0, BrowserPageScrollDelta{0, 400}, std::nullopt, false, false};
  auto scrolled = scrollPoint(*chromium_, clock_, target(), *invocation_, atPoint,
                              *Request::makeScrollPoint(pointBinding, JsonObject{}, "call-1"));
  ASSERT_TRUE(scrolled) << scrolled.error().code();
  EXPECT_EQ(pageValue("window.scrollY"), Json(400));

  auto center = prepareViewportCenter(*chromium_, clock_, target());
  ASSERT_TRUE(center) << center.error().code();
  EXPECT_GT(center->center.x, 0);
  const BrowserPagePointerScrollRequest atCenter{target(), BrowserPagePointerViewportCenter{}, {0, 200}, 0};
  const BrowserPagePointerMoveBinding centreBinding{
      target(), center->mainFrame, center->center, 0, BrowserPageScrollDelta{0, 200}, std::nullopt, false, true};
  auto again = scrollPoint(*chromium_, clock_, target(), *invocation_, atCenter,
                           *Request::makeScrollPoint(centreBinding, JsonObject{}, "call-2"));
  ASSERT_TRUE(again) << again.error().code();
  EXPECT_EQ(pageValue("window.scrollY"), Json(600));
  EXPECT_EQ(*again->find("point"), center->center.jsonValue());
}

}  // namespace
}  // namespace browser_provider
