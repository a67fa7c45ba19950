#include <gtest/gtest.h>

#include "browser_provider/approvals/action_approval/approval_test_values.hpp"
#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"

namespace browser_provider {
namespace {

using Request = BrowserProgramActionApprovalRequest;
using namespace approval_testing;

BrowserPageActionElementBinding buttonBinding(std::string name = "Place order") {
  return testElement("button", std::move(name));
}

foundation::Json clickArguments() { return targetArguments({{"snapshotId", "snapshot-1"}, {"elementRef", "e12"}}); }

TEST(ElementClickApproval, SaysWhichClickOnWhichElement) {
  struct Case {
    const char* method;
    const char* click;
  };
  const Case cases[] = {
      {"browser.page.click", "one left click"},
      {"browser.locator.click", "one left click"},
      {"browser.locator.dblclick", "one left double-click"},
  };
  for (const auto& c : cases) {
    const auto request = *Request::makeElementClick(buttonBinding("Place\torder"), c.method, clickArguments(), "call-1");
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.message, std::string("Corvane Talvo will perform ") + c.click +
                                   " on the page element below and may scroll it into view first.\n\n"
                                   "Current URL: https://example.test/two\n"
                                   "Element role (untrusted page content): button\n"
                                   "Element name (untrusted page content): Place order");
    EXPECT_EQ(request.presentation, json(R"({"current_url": "https://example.test/two", "element_role": "button",
                                             "element_name": "Place order"})"));
    ASSERT_NE(request.clickElementBinding(), nullptr);
    EXPECT_EQ(*request.clickElementBinding(), buttonBinding("Place\torder"));
    EXPECT_EQ(request.target, testTarget());
  }
  const auto download = *Request::makeElementClick(buttonBinding("Place\torder"), "browser.locator.downloadMedia",
                                                   clickArguments(), "call-1");
  EXPECT_TRUE(download.message.starts_with("Corvane Talvo will download the media of the page element below.\n\n"))
      << download.message;
}

TEST(ElementClickApproval, DigestCoversTheElementAndTheCall) {
  // {"arguments":{"elementRef":"e12","snapshotId":"snapshot-1","target":{"browserInstanceId":"browser-1",
  //  "connectionId":"connection-1","tabId":7}},"element":{"accessibilityNodeId":"ax-40","backendDOMNodeId":40,
  //  "elementRef":"e12","mainFrame":{"frameId":"frame-1","loaderId":"loader-1","url":"https://example.test/two"},
  //  "name":"Place order","role":"button","snapshotId":"snapshot-1"},"method":"browser.page.click",
  //  "programSubcallId":"call-1"}
  const auto approved = *Request::makeElementClick(buttonBinding(), "browser.page.click", clickArguments(), "call-1");
  EXPECT_EQ(approved.operationDigest, "9e2cabf9f5452cdf5d50c31b2dbdf752cf197bab0abdd23d12ef2ae26e9b0831");
  auto renamed = buttonBinding("Cancel order");
  EXPECT_NE(Request::makeElementClick(renamed, "browser.page.click", clickArguments(), "call-1")->operationDigest,
            approved.operationDigest);
  EXPECT_NE(Request::makeElementClick(buttonBinding(), "browser.page.click", clickArguments(), "call-2")->operationDigest,
            approved.operationDigest);
}

TEST(ElementClickApproval, LongNamesAreCutInBothTexts) {
  const std::string name(300, 'n');
  const auto request = *Request::makeElementClick(buttonBinding(name), "browser.page.click", clickArguments(), "call-1");
  EXPECT_TRUE(request.message.ends_with("Element name (untrusted page content): " + std::string(256, 'n')));
  EXPECT_EQ(*request.presentation.findString("element_name"), std::string(255, 'n') + "\u2026");
}

BrowserPageScrollBinding scrollBinding(BrowserPageScrollTargetBinding scrollTarget, double pages = 2.5) {
  return {.target = testTarget(),
          .scrollTarget = std::move(scrollTarget),
          .direction = BrowserPageScrollDirection::down,
          .pages = pages};
}

const std::string kScrollOpening =
    "Corvane Talvo will scroll the page target below. It may bring the selected Chrome tab to the front, move "
    "the pointer to the target, and dispatch one wheel event.\n\nCurrent URL: https://example.test/two\n"
    "Direction: down\n";

TEST(ScrollApproval, ShowsDirectionPagesAndTarget) {
  struct Case {
    const char* name;
    BrowserPageScrollBinding scroll;
    std::string messageAfterOpening;
    const char* presentation;
  };
  const Case cases[] = {
      {"viewport", scrollBinding(BrowserPageScrollViewportBinding{testDocument()}, 3),
       "Pages: 3\nScroll target: current viewport center\n",
       R"({"current_url": "https://example.test/two", "direction": "down", "pages": 3.0, "target_kind": "viewport"})"},
      {"point", scrollBinding(BrowserPageScrollPointBinding{testDocument(), {120, 33.5}}),
       "Pages: 2.5\nScroll target: viewport point\nX: 120.0\nY: 33.5\n",
       R"({"current_url": "https://example.test/two", "direction": "down", "pages": 2.5, "target_kind": "point",
           "x": 120.0, "y": 33.5})"},
      {"element", scrollBinding(testElement("list", "Results\n"), 0.1),
       "Pages: 0.1\nScroll target: inspected element\nElement role (untrusted page content): list\n"
       "Element name (untrusted page content): Results \n",
       R"({"current_url": "https://example.test/two", "direction": "down", "pages": 0.1, "target_kind": "element",
           "element_role": "list", "element_name": "Results "})"},
  };
  for (const auto& c : cases) {
    const auto request = *Request::makeScroll(c.scroll, targetArguments(), "call-1");
    EXPECT_EQ(request.method, "browser.page.scroll") << c.name;
    EXPECT_EQ(request.message, kScrollOpening + c.messageAfterOpening) << c.name;
    EXPECT_EQ(request.presentation, json(c.presentation)) << c.name;
    ASSERT_NE(request.scrollBinding(), nullptr) << c.name;
    EXPECT_EQ(*request.scrollBinding(), c.scroll) << c.name;
  }
}

BrowserPagePointerMoveBinding pointerBinding(BrowserPageScrollPoint point) {
  return {.target = testTarget(), .sourceDocument = testDocument(), .point = point, .modifiers = 0, .scrollDelta = std::nullopt,
          .dragPath = std::nullopt, .validateDragPathInViewport = false, .usesViewportCenter = false};
}

BrowserPagePointerMoveBinding wheelBinding() {
  auto wheel = pointerBinding({640, 360});
  wheel.scrollDelta = BrowserPageScrollDelta{0, 240};
  wheel.usesViewportCenter = true;
  return wheel;
}

BrowserPagePointerMoveBinding dragBinding() {
  auto drag = pointerBinding({1, 2});
  drag.dragPath = std::vector<BrowserPageScrollPoint>{{1, 2}, {30, 40}};
  drag.validateDragPathInViewport = true;
  return drag;
}

BrowserPagePointerClickBinding clickBinding(std::int64_t clickCount) {
  return {.target = testTarget(),
          .sourceDocument = testDocument(),
          .point = {10.5, 20},
          .button = BrowserPagePointerButton::right,
          .modifiers = kPointerModifierShift,
          .clickCount = clickCount};
}

TEST(PointerApprovals, OneSentenceEachAndThePointShown) {
  struct Case {
    Request request;
    const char* method;
    const char* message;
    const char* presentation;
  };
  const Case cases[] = {
      {*Request::makePointerMove(pointerBinding({5, 6.25}), targetArguments(), "call-1"), "browser.page.move",
       "Corvane Talvo will move the pointer in the selected Chrome tab.",
       R"({"current_url": "https://example.test/two", "x": 5.0, "y": 6.25})"},
      {*Request::makeScrollPoint(wheelBinding(), targetArguments(), "call-1"), "browser.page.scrollPoint",
       "Corvane Talvo will scroll at a point in the selected Chrome tab.",
       R"({"current_url": "https://example.test/two", "x": 640.0, "y": 360.0})"},
      {*Request::makePointerClick(clickBinding(1), targetArguments(), "call-1"), "browser.page.clickPoint",
       "Corvane Talvo will click a point in the selected Chrome tab.",
       R"({"current_url": "https://example.test/two", "x": 10.5, "y": 20.0, "button": "right", "click_count": 1})"},
      {*Request::makePointerClick(clickBinding(2), targetArguments(), "call-1"), "browser.page.doubleClickPoint",
       "Corvane Talvo will double-click a point in the selected Chrome tab.",
       R"({"current_url": "https://example.test/two", "x": 10.5, "y": 20.0, "button": "right", "click_count": 2})"},
      {*Request::makeDragPath(dragBinding(), targetArguments(), "call-1"), "browser.page.dragPath",
       "Corvane Talvo will drag along a path in the selected Chrome tab.",
       R"({"current_url": "https://example.test/two", "path_point_count": 2})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.request.method, c.method);
    EXPECT_EQ(c.request.message, c.message) << c.method;
    EXPECT_EQ(c.request.presentation, json(c.presentation)) << c.method;
    EXPECT_EQ(c.request.target, testTarget()) << c.method;
  }
  EXPECT_EQ(*cases[1].request.pointerMoveBinding(), wheelBinding());
  EXPECT_EQ(*cases[3].request.pointerClickBinding(), clickBinding(2));
  EXPECT_EQ(*cases[4].request.pointerMoveBinding(), dragBinding());
}

TEST(PointerApprovals, BindingsThatBreakTheirRulesBuildNothing) {
  struct Case {
    const char* name;
    BrowserProgramActionApprovalBuild built;
    const char* message;
  };
  auto startsAside = dragBinding();
  startsAside.dragPath->front().x = 1.5;
  auto emptyPath = dragBinding();
  emptyPath.dragPath->clear();
  auto noPath = dragBinding();
  noPath.dragPath.reset();
  auto withDelta = dragBinding();
  withDelta.scrollDelta = BrowserPageScrollDelta{0, 10};
  const Case cases[] = {
      {"triple click", Request::makePointerClick(clickBinding(3), targetArguments(), "call-1"),
       "page pointer click count invalid"},
      {"no click", Request::makePointerClick(clickBinding(0), targetArguments(), "call-1"),
       "page pointer click count invalid"},
      {"path starting aside", Request::makeDragPath(startsAside, targetArguments(), "call-1"),
       "page pointer drag binding invalid"},
      {"empty path", Request::makeDragPath(emptyPath, targetArguments(), "call-1"), "page pointer drag binding invalid"},
      {"no path", Request::makeDragPath(noPath, targetArguments(), "call-1"), "page pointer drag binding invalid"},
      {"drag with a wheel delta", Request::makeDragPath(withDelta, targetArguments(), "call-1"),
       "page pointer drag binding invalid"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.built.has_value()) << c.name;
    EXPECT_EQ(c.built.error(), BrowserProgramFailure::workerProtocolViolation(c.message)) << c.name;
  }
}

TEST(PointerApprovals, GoldenDigests) {
  // The hashed texts, with T the target and D the document as the other golden digests write them:
  //   {"arguments":{"direction":"down","pages":2.5,"scrollTarget":{"kind":"point","x":120,"y":33.5},"target":T},
  //    "method":"browser.page.scroll","programSubcallId":"call-1","scroll":{"direction":"down","pages":2.5,
  //    "scrollTarget":{"kind":"point","point":{"x":120.0,"y":33.5}},"sourceDocument":D,"target":T}}
  //   {"arguments":{"button":"right","modifiers":["Shift"],"target":T,"x":10.5,"y":20},"method":"browser.page.clickPoint",
  //    "pointerClick":{"button":"right","clickCount":1,"modifiers":8,"point":{"x":10.5,"y":20.0},"sourceDocument":D,
  //    "target":T},"programSubcallId":"call-1"}
  //   {"arguments":{"path":[{"x":1,"y":2},{"x":30,"y":40}],"target":T,"validateViewport":true},
  //    "method":"browser.page.dragPath","pointerDrag":{"dragPath":[{"x":1.0,"y":2.0},{"x":30.0,"y":40.0}],"modifiers":0,
  //    "point":{"x":1.0,"y":2.0},"sourceDocument":D,"target":T,"validateDragPathInViewport":true},"programSubcallId":"call-1"}
  //   {"arguments":{"point":{"kind":"viewportCenter"},"scrollX":0,"scrollY":240,"target":T},"method":"browser.page.scrollPoint",
  //    "pointerScroll":{"modifiers":0,"point":{"x":640.0,"y":360.0},"pointSource":"viewportCenter",
  //    "scrollDelta":{"x":0.0,"y":240.0},"sourceDocument":D,"target":T},"programSubcallId":"call-1"}
  const auto scrollArguments =
      targetArguments({{"direction", "down"}, {"pages", 2.5}, {"scrollTarget", json(R"({"kind": "point", "x": 120, "y": 33.5})")}});
  EXPECT_EQ(Request::makeScroll(scrollBinding(BrowserPageScrollPointBinding{testDocument(), {120, 33.5}}),
                                scrollArguments, "call-1")
                ->operationDigest,
            "fd15cad5406ca8e23962baff65a3373e6108bbf192409a1f96d6d4e9c427a842");
  const auto clickArguments = targetArguments(
      {{"button", "right"}, {"modifiers", json(R"(["Shift"])")}, {"x", 10.5}, {"y", 20}});
  EXPECT_EQ(Request::makePointerClick(clickBinding(1), clickArguments, "call-1")->operationDigest,
            "298287ac15a021385eea39b2f3b2ca966d3cce2b24ee6d290c670546cbef8ace");
  const auto dragArguments =
      targetArguments({{"path", json(R"([{"x": 1, "y": 2}, {"x": 30, "y": 40}])")}, {"validateViewport", true}});
  EXPECT_EQ(Request::makeDragPath(dragBinding(), dragArguments, "call-1")->operationDigest,
            "7cc7d7a0a407957ddb8cea2a5d373bdbdc8e362a53db8dfe60f5e907c0d0fa12");
  const auto wheelArguments =
      targetArguments({{"point", json(R"({"kind": "viewportCenter"})")}, {"scrollX", 0}, {"scrollY", 240}});
  EXPECT_EQ(Request::makeScrollPoint(wheelBinding(), wheelArguments, "call-1")->operationDigest,
            "5a8a89901fe934a8fd7c486e36e70200b211cf143e8b620ee89d864619470d08");
}

TEST(PointerApprovals, AMoveAndADragOfOnePointAreTwoOperations) {
  auto drag = pointerBinding({1, 2});
  drag.dragPath = std::vector<BrowserPageScrollPoint>{{1, 2}};
  const auto move = *Request::makePointerMove(pointerBinding({1, 2}), targetArguments(), "call-1");
  const auto oneDrag = *Request::makeDragPath(drag, targetArguments(), "call-1");
  EXPECT_NE(move.operationDigest, oneDrag.operationDigest);
  EXPECT_NE(move, oneDrag);
}

}  // namespace
}  // namespace browser_provider
