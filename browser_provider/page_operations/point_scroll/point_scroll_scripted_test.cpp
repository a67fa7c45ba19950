// The wheel at a point against a scripted tab: the binding's checks, the gesture it sends, and where each
// stage's failure leaves the page (nothing sent, the pointer moved, or the wheel sent).
#include <gtest/gtest.h>

#include "browser_provider/page_operations/point_scroll/point_scroll.hpp"
#include "browser_provider/page_operations/pointer_drag/testing/scripted_pointer_page.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_scroll_core.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Page = testing::ScriptedPointerPage;
using ScrollAnswer = std::optional<std::expected<BrowserProgramJSONValue, Failure>>;
using foundation::Json;
using foundation::JsonObject;

BrowserPagePointerMoveBinding wheelBinding(BrowserPageScrollPoint point, BrowserPageScrollDelta delta,
                                           bool center = false) {
  return {Page::tab(), Page::firstDocument(), point, 2, delta, std::nullopt, false, center};
}

BrowserProgramActionApprovalRequest approvalOf(const BrowserPagePointerMoveBinding& binding) {
  return *BrowserProgramActionApprovalRequest::makeScrollPoint(binding, JsonObject{}, "call-1");
}

TEST(PointScrollBinding, DescribesTheRequestExactlyThenKeepsTheDeltaWithinItsBound) {
  const BrowserPagePointerScrollRequest atPoint{Page::tab(), BrowserPageScrollPoint{10, 20}, {0, 120}, 2};
  const BrowserPagePointerScrollRequest atCenter{Page::tab(), BrowserPagePointerViewportCenter{}, {0, 120}, 2};
  const auto mismatch = Failure::workerProtocolViolation("page.scrollPoint approved target does not match request");
  const auto beyond = Failure::workerProtocolViolation("page.scrollPoint delta exceeds safety boundary");
  struct Case {
    const char* name;
    BrowserPagePointerScrollRequest request;
    BrowserPagePointerMoveBinding binding;
    std::optional<Failure> refusal;
  };
  auto withDelta = [](BrowserPagePointerScrollRequest request, BrowserPageScrollDelta delta) {
    request.delta = delta;
    return request;
  };
  const std::vector<Case> cases = {
      {"explicit", atPoint, wheelBinding({10, 20}, {0, 120}), std::nullopt},
      {"centre, its point not compared", atCenter, wheelBinding({400, 300}, {0, 120}, true), std::nullopt},
      {"centre approved as a point", atCenter, wheelBinding({400, 300}, {0, 120}), mismatch},
      {"point approved as the centre", atPoint, wheelBinding({10, 20}, {0, 120}, true), mismatch},
      {"another point", atPoint, wheelBinding({10, 20.5}, {0, 120}), mismatch},
      {"another delta", atPoint, wheelBinding({10, 20}, {0, 121}), mismatch},
      {"at the bound", withDelta(atPoint, {0, 1e9}), wheelBinding({10, 20}, {0, 1e9}), std::nullopt},
      {"beyond it down", withDelta(atPoint, {0, 1e9 + 1}), wheelBinding({10, 20}, {0, 1e9 + 1}), beyond},
      {"beyond it left", withDelta(atPoint, {-1e9 - 1, 0}), wheelBinding({10, 20}, {-1e9 - 1, 0}), beyond},
      // The comparison comes first.
      {"beyond and different", withDelta(atPoint, {0, 1e9 + 1}), wheelBinding({10, 20}, {0, 1e9 + 2}), mismatch},
  };
  for (const auto& c : cases) {
    const auto validated = validateScrollPointBinding(c.request, approvalOf(c.binding));
    if (c.refusal) {
      ASSERT_FALSE(validated) << c.name;
      EXPECT_EQ(validated.error(), *c.refusal) << c.name;
    } else {
      EXPECT_TRUE(validated) << c.name;
    }
  }
  auto withPath = wheelBinding({10, 20}, {0, 120});
  withPath.dragPath = std::vector<BrowserPageScrollPoint>{{10, 20}};
  BrowserProgramActionApprovalRequest carryingPath;
  carryingPath.binding = std::make_shared<const BrowserPagePointerMoveBinding>(withPath);
  EXPECT_EQ(validateScrollPointBinding(atPoint, carryingPath).error(), mismatch);
}

struct ScrollBed {
  foundation::VirtualClock clock;
  Page page;
  std::unique_ptr<BrowserProgramInvocationContext> invocation = page_state_testing::newInvocationContext();

  std::expected<BrowserProgramJSONValue, Failure> scroll(const BrowserPagePointerScrollRequest& request,
                                                         const BrowserPagePointerMoveBinding& binding) {
    return scrollPoint(page, clock, Page::tab(), *invocation, request, approvalOf(binding));
  }
  std::vector<std::string> inputs() const {
    std::vector<std::string> sent;
    for (const auto& command : page.commands) {
      if (command.method.starts_with("Input.")) sent.push_back(command.method);
    }
    return sent;
  }
};

TEST(PointScrollScripted, MovesThePointerThenSynthesisesTheWheelGestureAtTheApprovedCentre) {
  ScrollBed bed;
  const BrowserPagePointerScrollRequest request{Page::tab(), BrowserPagePointerViewportCenter{}, {0, 120}, 2};
  auto scrolled = bed.scroll(request, wheelBinding({400, 300}, {0, 120}, true));
  ASSERT_TRUE(scrolled) << scrolled.error().code();
  EXPECT_EQ(bed.inputs(), (std::vector<std::string>{"Input.dispatchMouseEvent", "Input.synthesizeScrollGesture"}));
  EXPECT_EQ(bed.page.sent("Input.synthesizeScrollGesture").front().parameters,
            Json(JsonObject{{"x", 400.0},
                            {"y", 300.0},
                            {"xDistance", 0.0},
                            {"yDistance", -120.0},
                            {"gestureSourceType", "mouse"},
                            {"preventFling", true},
                            {"speed", 8000}}));
  EXPECT_EQ(*bed.page.sent("Input.dispatchMouseEvent").front().parameters.find("modifiers"), Json(2));
  EXPECT_EQ(*scrolled->findString("operation"), "scrollPoint");
  EXPECT_EQ(*scrolled->find("point"), Json(JsonObject{{"x", 400.0}, {"y", 300.0}}));
  EXPECT_EQ(*scrolled->find("delta"), Json(JsonObject{{"x", 0.0}, {"y", 120.0}}));
  EXPECT_EQ(*scrolled->find("input"),
            Json(JsonObject{{"tabActivation", "notDispatched"},
                            {"events", foundation::JsonArray{"mouseMoved", "synthesizeScrollGesture"}},
                            {"pointerModifiers", 2},
                            {"scrollModifiers", 0}}));
}

TEST(PointScrollScripted, EachStagesFailureSaysHowFarTheInputGot) {
  const BrowserPagePointerScrollRequest request{Page::tab(), BrowserPageScrollPoint{10, 20}, {0, 120}, 2};
  const Failure refused = Failure::zurireviAPIError("API_ERROR", "no");
  const std::string refusedCode = "browserProgram.debuggerCommandFailed";
  struct Case {
    const char* name;
    std::string failingMethod;  // its command answers `failure`, or navigates the tab when none
    std::optional<Failure> failure;
    Failure expected;
    std::vector<std::string> inputs;
  };
  const std::vector<std::string> both{"Input.dispatchMouseEvent", "Input.synthesizeScrollGesture"};
  const auto unknown = [](std::string reason) {
    return Failure::outcomeUnknownAfterDispatch("browser.page.scrollPoint",
                                                approvalOf(wheelBinding({10, 20}, {0, 120})).operationDigest,
                                                std::move(reason), Page::tab().jsonValue());
  };
  const std::vector<Case> cases = {
      {"move refused",
       "Input.dispatchMouseEvent",
       refused,
       Failure::pageScrollFailed(BrowserPageScrollFailureKind::pointerMoveFailed, refusedCode, false, true, false),
       {"Input.dispatchMouseEvent"}},
      {"navigated by the move",
       "Input.dispatchMouseEvent",
       std::nullopt,
       Failure::pageScrollFailed(BrowserPageScrollFailureKind::notVisibleOrStable,
                                 "page document changed after pointer move and before wheel", false, true, false),
       {"Input.dispatchMouseEvent"}},
      {"gesture refused", "Input.synthesizeScrollGesture", refused,
       unknown("Input.synthesizeScrollGesture: " + refusedCode), both},
      {"navigated by the gesture", "Input.synthesizeScrollGesture", std::nullopt,
       unknown("page document changed after pointer scroll"), both},
      {"cancelled during the gesture", "Input.synthesizeScrollGesture", Failure::programCancelled(),
       Failure::programCancelled(), both},
  };
  for (const auto& c : cases) {
    ScrollBed bed;
    bed.page.answer = [&](const Page::Command& command, std::size_t) -> ScrollAnswer {
      if (command.method != c.failingMethod) return std::nullopt;
      if (c.failure) return std::unexpected(*c.failure);
      bed.page.document.loaderID = "loader-2";
      return std::nullopt;
    };
    auto scrolled = bed.scroll(request, wheelBinding({10, 20}, {0, 120}));
    ASSERT_FALSE(scrolled) << c.name;
    EXPECT_EQ(scrolled.error(), c.expected) << c.name << ": " << scrolled.error().code();
    EXPECT_EQ(bed.inputs(), c.inputs) << c.name;
  }
}

TEST(PointScrollScripted, AChangedDocumentOrCentreIsStaleBeforeAnyInput) {
  const BrowserPagePointerScrollRequest atCenter{Page::tab(), BrowserPagePointerViewportCenter{}, {0, 120}, 2};
  {
    ScrollBed bed;
    // The window was resized after the approval.
    bed.page.layoutMetrics = JsonObject{{"cssVisualViewport", JsonObject{{"clientWidth", 801}, {"clientHeight", 600}}}};
    auto scrolled = bed.scroll(atCenter, wheelBinding({400, 300}, {0, 120}, true));
    ASSERT_FALSE(scrolled);
    EXPECT_EQ(scrolled.error().kind(), Failure::Case::actionApprovalStale);
    EXPECT_EQ(scrolled.error().payloadAs<OperationReasonPayload>().reason,
              "page-viewport-center-changed-before-pointer-scroll");
    EXPECT_TRUE(bed.inputs().empty());
  }
  {
    ScrollBed bed;
    bed.page.document.url = "http://site-a.test/pages/other.html";
    auto scrolled = bed.scroll(atCenter, wheelBinding({400, 300}, {0, 120}, true));
    ASSERT_FALSE(scrolled);
    EXPECT_EQ(scrolled.error().payloadAs<OperationReasonPayload>().reason,
              "page-document-changed-before-pointer-scroll");
    EXPECT_TRUE(bed.inputs().empty());
  }
}

TEST(PointScrollScripted, TheApprovalsCentreComesFromTheVisualViewportOfOneDocument) {
  const auto invalidCentre =
      Failure::zurireviResponseInvalid("Page.getLayoutMetrics", "cssVisualViewport dimensions invalid");
  struct Case {
    const char* name;
    Json metrics;
    bool navigates;
    std::expected<BrowserPageScrollPoint, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"visual viewport", JsonObject{{"cssVisualViewport", JsonObject{{"clientWidth", 801}, {"clientHeight", 600}}}},
       false, BrowserPageScrollPoint{400.5, 300}},
      {"no visual viewport", JsonObject{{"cssLayoutViewport", JsonObject{{"clientWidth", 800}, {"clientHeight", 600}}}},
       false, std::unexpected(invalidCentre)},
      {"empty viewport", JsonObject{{"cssVisualViewport", JsonObject{{"clientWidth", 0}, {"clientHeight", 0}}}}, false,
       std::unexpected(invalidCentre)},
      {"navigated meanwhile",
       JsonObject{{"cssVisualViewport", JsonObject{{"clientWidth", 800}, {"clientHeight", 600}}}}, true,
       std::unexpected(Failure::pageScrollFailed(BrowserPageScrollFailureKind::notVisibleOrStable,
                                                 "page document changed while reading viewport center", false, false,
                                                 false))},
  };
  for (const auto& c : cases) {
    ScrollBed bed;
    bed.page.layoutMetrics = c.metrics;
    bed.page.answer = [&](const Page::Command& command, std::size_t) -> ScrollAnswer {
      if (c.navigates && command.method == "Page.getLayoutMetrics") bed.page.document.loaderID = "loader-2";
      return std::nullopt;
    };
    const auto read = prepareViewportCenter(bed.page, bed.clock, Page::tab());
    if (!c.expected) {
      ASSERT_FALSE(read) << c.name;
      EXPECT_EQ(read.error(), c.expected.error()) << c.name;
      continue;
    }
    ASSERT_TRUE(read) << c.name << ": " << read.error().code();
    EXPECT_EQ(read->center, *c.expected) << c.name;
    EXPECT_EQ(read->mainFrame, Page::firstDocument()) << c.name;
  }
}

}  // namespace
}  // namespace browser_provider
