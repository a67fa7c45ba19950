// The canonical click and scroll in chromium over a real committed capture of a site-a page holding a site-b
// frame: each call's approval is prepared first and the execution takes it. A top-document button is clicked
// through an internal index, a button inside the cross-site frame at its point in that frame, and a 300-px
// list there scrolls 600 px for two pages. A node changed between approval and execution, a replaced
// document and a missing approval are refused before any input.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "browser_provider/accessibility/capture/canonical_capture_reader.hpp"
#include "browser_provider/accessibility/capture/testing/tab_facts_connection.hpp"
#include "browser_provider/accessibility/pointer_actions/canonical/ax_canonical_calls.hpp"
#include "browser_provider/accessibility/pointer_actions/testing/ax_pointer_test_reads.hpp"
#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/values/json/finite_json_number.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using Failure = BrowserProgramFailure;
using Request = BrowserProgramActionApprovalRequest;
using foundation::Json;
using foundation::JsonObject;
using testing::axPointerFailureReason;

class AXCanonicalCallsChromium : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override {
    openPage("ax_pointer_top.html");
    opener_ = [this](const BrowserPageTarget&) -> std::expected<PageSessionConnection*, Failure> {
      return &*chromium_;
    };
    services_.bind = [this](const BrowserProgramJSONValue& arguments, BrowserProgramInvocationContext&) {
      return bindInProcess(arguments);
    };
  }

  // The tab's capture, staged and committed as the token calls do; its token.
  std::string commitCapture(const std::string& page = "ax_pointer_top.html",
                            const std::string& title = "Accessibility pointer actions") {
    const JsonObject facts{{"id", tabID_},
                           {"windowId", 1},
                           {"active", true},
                           {"title", title},
                           {"url", pages_->url(stand_ins::kFixtureSiteA, "/pages/" + page)}};
    testing::TabFactsConnection connection(*chromium_, [facts](std::size_t) { return BrowserProgramJSONValue(facts); });
    auto read = CorvaneZurireviAXCanonicalCaptureReader().capture(connection, clock_, target(),
                                                                  clock_.now() + std::chrono::seconds(25));
    EXPECT_TRUE(read) << (read ? "" : axPointerFailureReason(read.error()));
    if (!read) return "";
    nodes_ = read->capture.nodes;
    auto staged = canonical_->stage(scope().sessionID, invocation_.invocationID(), std::move(*read));
    EXPECT_TRUE(staged) << (staged ? "" : axPointerFailureReason(staged.error()));
    if (!staged) return "";
    canonical_->activate(scope(), staged->token, *canonical_->takePending(staged->token, scope()));
    return staged->token;
  }
  // The identity key of the captured node named `name`.
  std::string identityOf(const std::string& name) const {
    for (const auto& node : nodes_) {
      if (node.name == Json(name)) return axCanonicalIdentityKey(tabID_, node);
    }
    ADD_FAILURE() << name << " not captured";
    return "";
  }
  // What the bind call does with the stores: the node's binding under a fresh internal index.
  std::expected<BrowserProgramJSONValue, Failure> bindInProcess(const BrowserProgramJSONValue& arguments) {
    ++binds_;
    const std::string token = *arguments.findString("captureToken");
    const std::string identity = *arguments.findString("identity");
    auto binding = canonical_->actionBinding(scope(), token, identity, std::nullopt);
    if (!binding) return std::unexpected(binding.error());
    auto index = services_.index.axRevisions->registerSingleBinding(scope(), *binding, {}, Json());
    if (!index) return std::unexpected(index.error());
    return Json(JsonObject{{"internalIndex", *index}});
  }
  Json arguments(const std::string& token, const std::string& identity, JsonObject more = {}) const {
    JsonObject members{{"target", target().jsonValue()}, {"captureToken", token}, {"identity", identity}};
    members.merge(more);
    return members;
  }
  // The call's approval request, as the approval routing asks for it.
  Request approval(bool scroll, const Json& value) {
    auto request = scroll ? prepareAXCanonicalScrollApproval(services_, call(value), "sub-1")
                          : prepareAXCanonicalClickApproval(services_, call(value), "sub-1");
    EXPECT_TRUE(request) << (request ? "" : axPointerFailureReason(request.error()));
    return request ? *request : Request{};
  }
  std::expected<BrowserProgramJSONValue, Failure> execute(bool scroll, const Json& value, const Request* approved) {
    return scroll ? axCanonicalScroll(services_, call(value), approved)
                  : axCanonicalClick(services_, call(value), approved);
  }
  // The call approved and executed.
  std::expected<BrowserProgramJSONValue, Failure> approvedCall(bool scroll, const Json& value) {
    const Request request = approval(scroll, value);
    return execute(scroll, value, &request);
  }
  // Until the tab shows a new document (one without the old one's `window.marker`), fully loaded; a read
  // while the old document is torn down has no answer and is made again.
  void waitForReload() {
    const auto reloaded = [&] {
      return evaluateInPageIfAny("typeof window.marker + ' ' + document.readyState") == Json("undefined complete");
    };
    EXPECT_TRUE(foundation::testing::eventually(reloaded, kWaitLimit, std::chrono::milliseconds(50)))
        << "the tab was not reloaded";
  }
  BrowserAXScope scope() const { return axIndexScope(invocation_, target()); }
  AXIndexCall call(const Json& value) { return {value, invocation_, opener_}; }
  Json frameValue(const std::string& expression) { return evaluateIn({"#cross"}, expression); }

  BrowserProgramInvocationContext invocation_{
      "6a6a6a6a-0000-4000-8000-0000axcanonic",
      BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value()};
  std::shared_ptr<BrowserAXCanonicalRevisionStore> canonical_ = std::make_shared<BrowserAXCanonicalRevisionStore>();
  AXCanonicalServices services_{
      {std::make_shared<foundation::SystemClock>(), std::make_shared<BrowserAXRevisionStore>()}, canonical_, {}};
  AXActionPages opener_;
  std::vector<BrowserAXCanonicalNode> nodes_;
  int binds_ = 0;
};

TEST_F(AXCanonicalCallsChromium, ATopDocumentButtonIsAskedAsAnElementClickAndClickedThroughAnInternalIndex) {
  const std::string token = commitCapture();
  const Json value = arguments(token, identityOf("Top press"));
  const Request request = approval(false, value);
  EXPECT_EQ(request.method, "browser.page.click");
  EXPECT_EQ(request.programSubcallID, "sub-1");
  ASSERT_NE(request.clickElementBinding(), nullptr);
  EXPECT_EQ(request.clickElementBinding()->name, "Top press");
  EXPECT_EQ(evaluateInPage("window.topClicks || 0"), Json(0));

  auto clicked = execute(false, value, &request);
  ASSERT_TRUE(clicked) << axPointerFailureReason(clicked.error());
  EXPECT_EQ(binds_, 2);
  EXPECT_EQ(evaluateInPage("window.topClicks || 0"), Json(1));
  EXPECT_EQ(*clicked->findString("operation"), "click");
  // The index the execution's bind left behind is the scope's only one.
  EXPECT_TRUE(services_.index.axRevisions->binding(scope(), services_.index.axRevisions->nextIndex() - 1));
}

TEST_F(AXCanonicalCallsChromium, AButtonInsideTheCrossSiteFrameIsAskedAndClickedAtItsPointThere) {
  const std::string token = commitCapture();
  const Json value = arguments(token, identityOf("Frame press"));
  const Request request = approval(false, value);
  EXPECT_EQ(request.method, "browser.page.clickPoint");
  ASSERT_NE(request.pointerClickBinding(), nullptr);
  EXPECT_EQ(frameValue("document.getElementById('frame-button').dataset.clicks || '0'"), Json("0"));

  auto clicked = execute(false, value, &request);
  ASSERT_TRUE(clicked) << axPointerFailureReason(clicked.error());
  EXPECT_EQ(binds_, 0);
  EXPECT_EQ(frameValue("document.getElementById('frame-button').dataset.clicks"), Json("1"));
  EXPECT_EQ(frameValue("document.getElementById('frame-button').dataset.trusted"), Json("true"));
  EXPECT_EQ(evaluateInPage("window.topClicks || 0"), Json(0));
}

TEST_F(AXCanonicalCallsChromium, TwoPagesOverTheFramesListAreAskedAtItsPointAndScrollItSixHundred) {
  const std::string token = commitCapture();
  const Json value = arguments(token, identityOf("Long list"), {{"direction", "d"}, {"pages", 2}});
  const Request request = approval(true, value);
  EXPECT_EQ(request.method, "browser.page.scroll");
  ASSERT_NE(request.scrollBinding(), nullptr);
  EXPECT_TRUE(std::holds_alternative<BrowserPageScrollPointBinding>(request.scrollBinding()->scrollTarget));
  EXPECT_EQ(request.scrollBinding()->pages, 2.0);

  auto scrolled = execute(true, value, &request);
  ASSERT_TRUE(scrolled) << axPointerFailureReason(scrolled.error());
  EXPECT_EQ(*scrolled->find("delta"), Json(JsonObject{{"x", 0.0}, {"y", 600.0}}));
  EXPECT_EQ(testing::settledOffset([&] {
              const Json top = frameValue("document.getElementById('list').scrollTop");
              return finiteJSONNumber(&top).value_or(-1);
            }),
            600);
}

TEST_F(AXCanonicalCallsChromium, ATopDocumentListIsAskedAsAnElementScrollAndScrolledThroughAnInternalIndex) {
  openPage("ax_pointer_main.html");
  const std::string token = commitCapture("ax_pointer_main.html", "Accessibility pointer main");
  auto scrolled = approvedCall(true, arguments(token, identityOf("Main list"), {{"direction", "d"}, {"pages", 2}}));
  ASSERT_TRUE(scrolled) << axPointerFailureReason(scrolled.error());
  EXPECT_EQ(binds_, 2);
  EXPECT_EQ(*scrolled->findString("operation"), "scroll");
  EXPECT_EQ(*scrolled->find("pages"), Json(2.0));
  EXPECT_EQ(testing::settledOffset([&] {
              const Json top = evaluateInPage("document.getElementById('main-list').scrollTop");
              return finiteJSONNumber(&top).value_or(-1);
            }),
            600);
}

TEST_F(AXCanonicalCallsChromium, APageChangedBetweenApprovalAndExecutionIsRefusedBeforeAnyInput) {
  const struct {
    std::string node;
    std::string change;  // run in the top document, or in the frame when `inFrame`
    bool inFrame;
    std::string refusal;  // the reason's start
  } cases[] = {
      {"Top press", "document.getElementById('top-button').textContent = 'Renamed press'", false,
       "browserProgram.actionApprovalStale: click-element-semantic-identity-changed"},
      {"Frame press", "document.getElementById('frame-button').style.marginTop = '120px'", true,
       "browserProgram.actionApprovalStale: AX-child-frame-point-changed-after-approval"},
      {"Top press", "window.marker = 1; location.reload(); 0", false, "browserProgram.actionApprovalStale"},
      // The frame path no longer resolves: refused as the page now is, before any point is read.
      {"Frame press", "window.marker = 1; location.reload(); 0", false, "browserProgram.documentChanged"},
  };
  for (const auto& c : cases) {
    openPage("ax_pointer_top.html");
    const std::string token = commitCapture();
    const Json value = arguments(token, identityOf(c.node));
    const Request request = approval(false, value);
    const bool reloads = c.change.starts_with("window.marker");
    if (c.inFrame) {
      frameValue(c.change);
    } else if (reloads) {
      (void)evaluateInPageIfAny(c.change);  // the reload may end the document before its evaluation answers
    } else {
      evaluateInPage(c.change);
    }
    if (reloads) waitForReload();
    const std::size_t inputBefore = sentCount("Input.dispatchMouseEvent");
    auto refused = execute(false, value, &request);
    ASSERT_FALSE(refused) << c.change;
    EXPECT_TRUE(axPointerFailureReason(refused.error()).starts_with(c.refusal))
        << c.change << ": " << axPointerFailureReason(refused.error());
    EXPECT_EQ(sentCount("Input.dispatchMouseEvent"), inputBefore) << c.change;
    EXPECT_EQ(evaluateInPage("window.topClicks || 0"), Json(0)) << c.change;
  }
}

TEST_F(AXCanonicalCallsChromium, ACallWithoutTheApprovalOfItsRouteIsRefused) {
  const std::string token = commitCapture();
  const Json topClick = arguments(token, identityOf("Top press"));
  const Json frameClick = arguments(token, identityOf("Frame press"));
  const Json frameScroll = arguments(token, identityOf("Long list"), {{"direction", "d"}});
  const Request scrollRequest = approval(true, frameScroll);
  const struct {
    bool scroll;
    const Json& value;
    const Request* approved;
    std::string refusal;
  } cases[] = {
      {false, topClick, nullptr, "page.axCanonicalClick approval binding missing"},
      {false, frameClick, nullptr, "page.axCanonicalClick approval binding missing"},
      {true, frameScroll, nullptr, "page.axCanonicalScroll approval binding missing"},
      {false, topClick, &scrollRequest, "page.axCanonicalClick approval binding missing"},
  };
  const std::size_t inputBefore = sentCount("Input.dispatchMouseEvent");
  for (const auto& c : cases) {
    auto refused = execute(c.scroll, c.value, c.approved);
    ASSERT_FALSE(refused) << c.refusal;
    EXPECT_EQ(axPointerFailureReason(refused.error()), c.refusal);
  }
  EXPECT_EQ(sentCount("Input.dispatchMouseEvent"), inputBefore);
  EXPECT_EQ(evaluateInPage("window.topClicks || 0"), Json(0));
}

TEST_F(AXCanonicalCallsChromium, AnotherCallsOwnStepClicksATopDocumentButtonWithNothingAsked) {
  const std::string token = commitCapture();
  auto clicked = axCanonicalClickAsOwnStep(services_, call(arguments(token, identityOf("Top press"))));
  ASSERT_TRUE(clicked) << axPointerFailureReason(clicked.error());
  EXPECT_EQ(binds_, 1);
  EXPECT_EQ(evaluateInPage("window.topClicks || 0"), Json(1));
}

TEST_F(AXCanonicalCallsChromium, ArgumentsAreCheckedBeforeTheTokenIsLookedUp) {
  const struct {
    bool scroll;
    JsonObject more;
    std::string refusal;
  } cases[] = {
      {false, {{"index", 1}}, "canonical AX internal arguments invalid"},
      {true, {{"direction", "Up"}}, "canonical AX scroll arguments invalid"},
      {true, {{"direction", "up"}, {"index", 1}}, "canonical AX scroll arguments invalid"},
      {true, {{"direction", "up"}, {"pages", "2"}}, "canonical AX scroll pages invalid"},
      {true, {{"direction", "up"}, {"pages", 11}}, "canonical AX scroll pages invalid"},
      {false, {}, "canonical-AX-active-capture-or-identity-mismatch"},
  };
  for (const auto& c : cases) {
    const Json value = arguments("ax-capture-unknown", "nobody", c.more);
    auto refused = execute(c.scroll, value, nullptr);
    ASSERT_FALSE(refused) << c.refusal;
    EXPECT_EQ(axPointerFailureReason(refused.error()), c.refusal);
    auto unprepared = c.scroll ? prepareAXCanonicalScrollApproval(services_, call(value), "sub-1")
                               : prepareAXCanonicalClickApproval(services_, call(value), "sub-1");
    ASSERT_FALSE(unprepared) << c.refusal;
    EXPECT_EQ(axPointerFailureReason(unprepared.error()), c.refusal);
  }
  EXPECT_EQ(sentCount("Input.dispatchMouseEvent"), 0u);
}

}  // namespace
}  // namespace browser_provider
