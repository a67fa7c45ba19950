// DOM captures and the clicks and scrolls at their elements, in chromium: a page with a same-site frame
// (one renderer process) and, where a test adds one, a frame of the other site in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "browser_provider/locator/dom_references/dom_element_point.hpp"
#include "browser_provider/locator/dom_references/dom_frame_capture.hpp"
#include "browser_provider/locator/dom_references/dom_pointer_action.hpp"
#include "browser_provider/values/json/finite_json_number.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_operations/pointer_click/page_pointer_clicker.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;
using foundation::JsonObject;
using DomRefFailure = BrowserProgramFailure;
using DomRefSession = CorvaneZurireviDebuggerPageSession;
using DomRefCaptures = std::vector<BrowserDOMCUAFrameCapture>;

std::string domRefEvidence(const DomRefFailure& failure) {
  if (failure.kind() == DomRefFailure::Case::pageSnapshotInvalid) {
    return failure.payloadAs<SnapshotInvalidPayload>().evidence;
  }
  if (failure.kind() == DomRefFailure::Case::stalePageReference) return failure.payloadAs<std::string>();
  if (failure.kind() == DomRefFailure::Case::outcomeUnknownAfterDispatch) {
    return failure.payloadAs<OperationReasonPayload>().reason;
  }
  return failure.code();
}

// The members `names` of `object` as numbers, whichever JSON form they came in; NaN for none.
std::vector<double> domRefNumbers(const Json& object, const std::vector<std::string>& names) {
  std::vector<double> numbers;
  for (const auto& name : names) numbers.push_back(finiteJSONNumber(object.find(name)).value_or(std::nan("")));
  return numbers;
}

class DomReferencesBed : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("dom_references.html"); }

  std::expected<DomRefCaptures, DomRefFailure> capture() {
    return run([](DomRefSession& s) { return captureDOMCUAFrames(s); });
  }

  // The reference of the candidate whose text is `text`, from the captures.
  BrowserDOMCUAReference referenceTo(const DomRefCaptures& captures, const std::string& text) {
    for (const auto& frame : captures) {
      for (const auto& candidate : frame.projection.candidates) {
        if (*foundation::findString(candidate.semanticObject, "text") == text) {
          return domReferenceIn(frame, BrowserPageTarget{"instance", "connection", tabID_},
                                candidate.reference.localReference);
        }
      }
    }
    ADD_FAILURE() << "no candidate " << text;
    return {};
  }

  std::expected<BrowserDOMCUAResolvedPoint, DomRefFailure> resolve(const BrowserDOMCUAReference& reference,
                                                                   bool& scrolled) {
    return run([&](DomRefSession& s) {
      return resolveDOMCUAElementPoint(s, reference, std::string(kDOMClickMethod), scrolled, *invocation_);
    });
  }

  std::expected<Json, DomRefFailure> act(const BrowserDOMCUAReference& reference,
                                         const BrowserDOMCUAPointerRequest& request) {
    return performDOMCUAPointerAction(*chromium_, clock_, reference, request, *invocation_,
                                      &CorvaneZurireviPagePointerClicker::clickPoint);
  }

  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

BrowserDOMCUAPointerRequest domRefClick(int count) {
  return {JsonObject{{"target", "tab"}, {"nodeID", "n"}, {"clickCount", count}}, true, count, 0, 0};
}

TEST_F(DomReferencesBed, CapturesTheMainFrameAndEachShowingChildFrameWithinTheBudgets) {
  auto captures = capture();
  ASSERT_TRUE(captures) << domRefEvidence(captures.error());
  // The frame far below the viewport is not shown through its owner, so it is not visited.
  ASSERT_EQ(captures->size(), 2U);
  const auto& main = (*captures)[0];
  const auto& child = (*captures)[1];
  ASSERT_EQ(main.path.size(), 1U);
  EXPECT_FALSE(main.path[0].parentID.has_value());
  ASSERT_EQ(child.path.size(), 2U);
  EXPECT_EQ(child.path[1].parentID, main.path[0].frameID);
  EXPECT_EQ(child.path[1].frameID, child.projection.frame.frameID);
  EXPECT_EQ(child.path[1].width, 400.0);
  EXPECT_EQ(child.path[1].height, 200.0);
  EXPECT_EQ(main.projection.documentTitle, "DOM references");
  // The child frame sees only the part its owner shows, in its own coordinates.
  const Json viewport(child.projection.viewport);
  EXPECT_EQ(domRefNumbers(viewport, {"x", "y", "width", "height", "scale"}),
            (std::vector<double>{0, 0, 400, 200, 1}));
  std::int64_t characters = 0;
  std::size_t elements = 0;
  for (const auto& frame : *captures) {
    characters += frame.projection.serializedCharacters;
    elements += frame.projection.candidates.size();
    EXPECT_TRUE(frame.projection.truncationReasons.empty());
  }
  EXPECT_LT(characters, kDOMCUAMaximumCharacters);
  EXPECT_LE(elements, 200U);
  const auto press = referenceTo(*captures, "Press");
  const auto inner = referenceTo(*captures, "Inner");
  EXPECT_EQ(press.framePath.size(), 1U);
  EXPECT_EQ(inner.framePath.size(), 2U);
  EXPECT_TRUE(press.localReference.starts_with("node-"));
  // The map lives in the capture's world: the page's own scripts neither see nor replace it.
  EXPECT_EQ(evaluateInPage("typeof globalThis.__corvane_talvo_dom_cua_state_v1"), Json("undefined"));

  // The world and its references outlive the page session: a second capture keeps each element's number.
  auto again = capture();
  ASSERT_TRUE(again) << domRefEvidence(again.error());
  EXPECT_EQ(referenceTo(*again, "Press").localReference, press.localReference);
  EXPECT_EQ(referenceTo(*again, "Inner").localReference, inner.localReference);
}

TEST_F(DomReferencesBed, AFrameOfAnotherProcessFailsTheWholeCapture) {
  const auto url = pages_->url(stand_ins::kFixtureSiteB, "/pages/dom_reference_child.html");
  EXPECT_EQ(evaluateIn({}, "new Promise(done => { const f = document.createElement('iframe'); "
                           "f.style = 'position:absolute;left:500px;top:20px;width:300px;height:150px;border:0'; "
                           "f.onload = () => done(true); f.src = '" + url + "'; document.body.append(f); })"),
            Json(true));
  auto captures = capture();
  ASSERT_FALSE(captures);
  EXPECT_EQ(domRefEvidence(captures.error()), "out-of-process-frame-routing-unsupported");
}

TEST_F(DomReferencesBed, ResolvesCapturedElementsToTopLevelPoints) {
  auto captures = capture();
  ASSERT_TRUE(captures) << domRefEvidence(captures.error());
  struct Case {
    const char* text;
    double x, y;
  };
  // Button centres: the main frame's at (20 + 60, 20 + 15), the child's moved by its owner at (20, 100).
  for (const Case& test : {Case{"Press", 80, 35}, Case{"Inner", 120, 155}}) {
    SCOPED_TRACE(test.text);
    bool scrolled = false;
    auto point = resolve(referenceTo(*captures, test.text), scrolled);
    ASSERT_TRUE(point) << domRefEvidence(point.error());
    EXPECT_TRUE(scrolled);
    EXPECT_NEAR(point->x, test.x, 0.5);
    EXPECT_NEAR(point->y, test.y, 0.5);
    EXPECT_EQ(point->mainFrame.frameID, (*captures)[0].projection.frame.frameID);
  }
}

TEST_F(DomReferencesBed, ResolutionRefusesAChangedPageWithItsOwnFailure) {
  auto captures = capture();
  ASSERT_TRUE(captures) << domRefEvidence(captures.error());
  const auto gone = referenceTo(*captures, "Soon removed");
  const auto inner = referenceTo(*captures, "Inner");
  // Shown nowhere once scrolled to: the script found the element but no point of it.
  EXPECT_EQ(evaluateInPage("document.getElementById('press').style.cssText += 'width:0;padding:0;border:0'; true"),
            Json(true));
  bool scrolled = false;
  auto hidden = resolve(referenceTo(*captures, "Press"), scrolled);
  ASSERT_FALSE(hidden);
  EXPECT_EQ(domRefEvidence(hidden.error()), "node-resolution-invalid-or-exception");
  EXPECT_TRUE(scrolled);

  EXPECT_EQ(evaluateInPage("document.getElementById('gone').remove(); true"), Json(true));
  auto removed = resolve(gone, scrolled);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().kind(), DomRefFailure::Case::stalePageReference);
  EXPECT_EQ(domRefEvidence(removed.error()), "DOM node is detached or missing");
  EXPECT_FALSE(scrolled);

  // The owner resized: the point would land elsewhere in the frame.
  EXPECT_EQ(evaluateInPage("document.getElementById('same').style.width = '380px'; true"), Json(true));
  auto resized = resolve(inner, scrolled);
  ASSERT_FALSE(resized);
  EXPECT_EQ(domRefEvidence(resized.error()), "frame-client-size-changed");
  EXPECT_TRUE(scrolled);

  // The frame shows another document: refused before anything could scroll.
  EXPECT_EQ(evaluateIn({}, "new Promise(done => { const f = document.getElementById('same'); "
                           "f.onload = () => done(true); f.src = '/pages/dom_reference_child.html?next'; })"),
            Json(true));
  scrolled = false;
  auto navigated = resolve(inner, scrolled);
  ASSERT_FALSE(navigated);
  EXPECT_EQ(navigated.error().kind(), DomRefFailure::Case::documentChanged);
  EXPECT_FALSE(scrolled);
}

TEST_F(DomReferencesBed, ClicksAndDoubleClicksAtACapturedElement) {
  auto captures = capture();
  ASSERT_TRUE(captures) << domRefEvidence(captures.error());
  const auto press = referenceTo(*captures, "Press");
  // Scrolled away since the capture: the action brings the element back into view before it clicks.
  EXPECT_EQ(evaluateInPage("window.scrollTo(0, 1200); window.scrollY"), Json(1200));
  auto clicked = act(press, domRefClick(1));
  ASSERT_TRUE(clicked) << domRefEvidence(clicked.error());
  EXPECT_EQ(*clicked->findString("operation"), "domClick");
  EXPECT_EQ(*clicked->find("pageMayHaveScrolled"), Json(true));
  // The point clicker's own account of the click: the document before and after, the watch for a
  // navigation, the time it took, the button and count of the events sent.
  ASSERT_NE(clicked->find("sourceDocument"), nullptr);
  EXPECT_EQ(*clicked->find("currentDocument"), *clicked->find("sourceDocument"));
  EXPECT_EQ(*clicked->find("navigation")->findString("kind"), "none");
  EXPECT_NE(clicked->find("elapsedMilliseconds")->ifInteger(), nullptr);
  EXPECT_EQ(*clicked->find("input")->findString("button"), "left");
  EXPECT_EQ(*clicked->find("input")->find("clickCount"), Json(1));
  EXPECT_EQ(evaluateInPage("document.getElementById('press').dataset.clicks"), Json("1"));

  auto doubled = act(press, domRefClick(2));
  ASSERT_TRUE(doubled) << domRefEvidence(doubled.error());
  EXPECT_EQ(*doubled->findString("operation"), "domDoubleClick");
  EXPECT_EQ(evaluateInPage("document.body.dataset.lastClick"), Json("2"));
  // Other arguments, another operation.
  EXPECT_NE(domPointerOperationDigest(press, domRefClick(1)).value(),
            domPointerOperationDigest(press, domRefClick(2)).value());

  // In the child frame, through its owner.
  auto inner = act(referenceTo(*captures, "Inner"), domRefClick(1));
  ASSERT_TRUE(inner) << domRefEvidence(inner.error());
  EXPECT_EQ(evaluateIn({"#same"}, "document.getElementById('inner').dataset.clicks"), Json("1"));
}

TEST_F(DomReferencesBed, ARemovedElementIsAStaleReferenceNotAnUnknownOutcome) {
  auto captures = capture();
  ASSERT_TRUE(captures) << domRefEvidence(captures.error());
  const auto gone = referenceTo(*captures, "Soon removed");
  EXPECT_EQ(evaluateInPage("document.getElementById('gone').remove(); true"), Json(true));
  auto clicked = act(gone, domRefClick(1));
  ASSERT_FALSE(clicked);
  EXPECT_EQ(clicked.error().kind(), DomRefFailure::Case::stalePageReference);
  EXPECT_EQ(domRefEvidence(clicked.error()), "DOM node is detached or missing");
}

TEST_F(DomReferencesBed, AFailureAfterTheScrollIsAnOutcomeNoOneKnows) {
  auto captures = capture();
  ASSERT_TRUE(captures) << domRefEvidence(captures.error());
  const auto inner = referenceTo(*captures, "Inner");
  EXPECT_EQ(evaluateInPage("document.getElementById('same').style.height = '180px'; true"), Json(true));
  auto clicked = act(inner, domRefClick(1));
  ASSERT_FALSE(clicked);
  EXPECT_EQ(clicked.error().kind(), DomRefFailure::Case::outcomeUnknownAfterDispatch);
  EXPECT_EQ(domRefEvidence(clicked.error()), "pageMayHaveScrolled=true; browserProgram.pageSnapshotInvalid");
}

TEST_F(DomReferencesBed, ScrollsAtACapturedElement) {
  auto captures = capture();
  ASSERT_TRUE(captures) << domRefEvidence(captures.error());
  // The list in the child frame scrolls under the wheel; so does the page under its button.
  const auto& child = (*captures)[1];
  const auto list = std::ranges::find_if(child.projection.candidates, [](const auto& candidate) {
    return foundation::findString(candidate.semanticObject, "text")->starts_with("one");
  });
  ASSERT_NE(list, child.projection.candidates.end());
  const auto reference = domReferenceIn(child, BrowserPageTarget{"instance", "connection", tabID_},
                                        list->reference.localReference);
  const BrowserDOMCUAPointerRequest request{
      JsonObject{{"target", "tab"}, {"nodeID", "n"}, {"scrollX", 0}, {"scrollY", 90}}, false, 1, 0, 90};
  auto scrolled = act(reference, request);
  ASSERT_TRUE(scrolled) << domRefEvidence(scrolled.error());
  EXPECT_EQ(*scrolled->findString("operation"), "domScroll");
  EXPECT_EQ(*scrolled->find("pageMayHaveScrolled"), Json(true));
  EXPECT_EQ(domRefNumbers(*scrolled->find("delta"), {"x", "y"}), (std::vector<double>{0, 90}));
  EXPECT_NE(scrolled->find("elapsedMilliseconds")->ifInteger(), nullptr);
  // The wheel went where the point scroll it derived was bound: the list's centre, moved by its owner.
  EXPECT_EQ(*scrolled->find("input")->find("events"),
            Json(foundation::JsonArray{"mouseMoved", "synthesizeScrollGesture"}));
  EXPECT_EQ(*scrolled->find("sourceDocument")->findString("frameId"), (*captures)[0].projection.frame.frameID);
  EXPECT_EQ(*scrolled->find("target"), reference.target.jsonValue());
  const auto point = domRefNumbers(*scrolled->find("point"), {"x", "y"});
  EXPECT_NEAR(point[0], 20 + 200 + 75, 10);
  EXPECT_NEAR(point[1], 100 + 10 + 75, 10);
  const Json top = evaluateIn({"#same"}, "({top: document.getElementById('list').scrollTop})");
  EXPECT_GT(domRefNumbers(top, {"top"}).front(), 0.0);
}

TEST_F(DomReferencesBed, AReferenceOfAReplacedDocumentIsRefusedBeforeAnyInput) {
  auto captures = capture();
  ASSERT_TRUE(captures) << domRefEvidence(captures.error());
  const auto press = referenceTo(*captures, "Press");
  const auto inner = referenceTo(*captures, "Inner");
  // The tab shows the same page again: a new document, whose elements the references never named.
  const auto url = pages_->url(stand_ins::kFixtureSiteA, "/pages/dom_references.html");
  ASSERT_TRUE(run([&](DomRefSession& s) { return s.sendCommand("Page.navigate", JsonObject{{"url", url}}); }));
  const auto loaded = [&] { return evaluateInPage("document.readyState") == Json("complete"); };
  ASSERT_TRUE(foundation::testing::eventually(loaded, kWaitLimit, std::chrono::milliseconds(50)));
  const auto inputsBefore = sentCount("Input.dispatchMouseEvent") + sentCount("Input.synthesizeScrollGesture");
  const BrowserDOMCUAPointerRequest scroll{
      JsonObject{{"target", "tab"}, {"nodeID", "n"}, {"scrollX", 0}, {"scrollY", 90}}, false, 1, 0, 90};
  for (const auto& [reference, request] : {std::pair{press, domRefClick(1)}, std::pair{inner, scroll}}) {
    auto refused = act(reference, request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), DomRefFailure::Case::documentChanged) << domRefEvidence(refused.error());
  }
  EXPECT_EQ(sentCount("Input.dispatchMouseEvent") + sentCount("Input.synthesizeScrollGesture"), inputsBefore);
  EXPECT_EQ(evaluateInPage("document.getElementById('press').dataset.clicks ?? 'none'"), Json("none"));
}

}  // namespace
}  // namespace browser_provider
