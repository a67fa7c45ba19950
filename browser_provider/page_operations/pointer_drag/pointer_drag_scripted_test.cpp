// The drag and the move against a scripted tab, for what a real page cannot be made to do at a chosen
// moment: a document that changes between two events, an answer lost or refused, a cancellation. Each
// shows how far input got and that a press that may have reached the page is always followed by a release.
#include <gtest/gtest.h>

#include "browser_provider/page_operations/pointer_drag/pointer_drag.hpp"
#include "browser_provider/page_operations/pointer_drag/testing/scripted_pointer_page.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Page = testing::ScriptedPointerPage;
using Point = BrowserPageScrollPoint;
using foundation::Json;
using foundation::JsonObject;

struct PointerBed {
  foundation::VirtualClock clock;
  Page page;
  std::unique_ptr<BrowserProgramInvocationContext> invocation = page_state_testing::newInvocationContext();

  static BrowserPagePointerDragRequest dragRequest(std::vector<Point> path, bool validate = false) {
    return {Page::tab(), std::move(path), 8, validate};
  }
  static BrowserPagePointerMoveBinding dragBinding(const BrowserPagePointerDragRequest& request) {
    return {request.target, Page::firstDocument(), request.path.front(),     request.modifiers,
            std::nullopt,   request.path,          request.validateViewport, false};
  }
  static BrowserProgramActionApprovalRequest approvalOf(const BrowserPagePointerMoveBinding& binding) {
    auto built = binding.dragPath
                     ? BrowserProgramActionApprovalRequest::makeDragPath(binding, JsonObject{}, "call-1")
                     : BrowserProgramActionApprovalRequest::makePointerMove(binding, JsonObject{}, "call-1");
    EXPECT_TRUE(built);
    return *built;
  }
  std::expected<BrowserProgramJSONValue, Failure> drag(const BrowserPagePointerDragRequest& request) {
    return dragPath(page, clock, approvalOf(dragBinding(request)), request, *invocation);
  }
};

std::string dragReasonOf(const Failure& failure) {
  return failure.innermostFailure().payloadAs<OperationReasonPayload>().reason;
}

// The points each "mouseReleased" was sent at.
std::vector<Point> releasePoints(const Page& page) {
  std::vector<Point> points;
  for (const auto& command : page.sent("Input.dispatchMouseEvent")) {
    if (*command.parameters.findString("type") != "mouseReleased") continue;
    points.push_back({*command.parameters.find("x")->ifNumber(), *command.parameters.find("y")->ifNumber()});
  }
  return points;
}

TEST(PointerDragScripted, SendsOneEventPerPointBetweenTheMoveThePressAndTheRelease) {
  struct Case {
    std::vector<Point> path;
    std::vector<std::string> events;
  };
  for (const auto& c : {Case{{{5, 6}}, {"mouseMoved", "mousePressed", "mouseReleased"}},
                        Case{{{5, 6}, {7.5, 8}, {9, 10}},
                             {"mouseMoved", "mousePressed", "mouseMoved", "mouseMoved", "mouseReleased"}}}) {
    PointerBed bed;
    auto dragged = bed.drag(PointerBed::dragRequest(c.path));
    ASSERT_TRUE(dragged) << dragged.error().code();
    EXPECT_EQ(bed.page.mouseEvents(), c.events);
    const auto points = static_cast<std::int64_t>(c.path.size());
    EXPECT_EQ(*dragged->find("input"), Json(JsonObject{{"tabActivation", "notDispatched"},
                                                       {"button", "left"},
                                                       {"pathPointCount", points},
                                                       {"eventCount", points + 2},
                                                       {"modifiers", 8},
                                                       {"viewportValidated", false}}));
    EXPECT_EQ(*dragged->findString("operation"), "dragPath");
    EXPECT_EQ(*dragged->find("sourceDocument"), Page::firstDocument().jsonValue());
    const auto events = bed.page.sent("Input.dispatchMouseEvent");
    // The opening move has no button; the steps carry the held left button; only press and release count.
    EXPECT_EQ(*events.front().parameters.findString("button"), "none");
    EXPECT_EQ(events.front().parameters.find("clickCount"), nullptr);
    EXPECT_EQ(*events[1].parameters.find("buttons"), Json(1));
    EXPECT_EQ(*events.back().parameters.find("buttons"), Json(0));
    EXPECT_EQ(*events.back().parameters.find("clickCount"), Json(1));
    for (const auto& event : events) EXPECT_EQ(*event.parameters.find("modifiers"), Json(8));
    // Without validateViewport the viewport is never read.
    EXPECT_TRUE(bed.page.sent("Page.getLayoutMetrics").empty());
  }
}

TEST(PointerDragScripted, OnceThePressMayHaveLandedAReleaseIsAttemptedAndTheOutcomeIsUnknown) {
  const std::vector<Point> path{{5, 6}, {7, 8}, {9, 10}};
  const auto nthMouseEvent = [](std::size_t wanted, Page::Answer then) -> Page::Answer {
    auto seen = std::make_shared<std::size_t>(0);
    return [=](const Page::Command& command, std::size_t index) -> decltype(then(command, index)) {
      if (command.method != "Input.dispatchMouseEvent") return std::nullopt;
      return ++*seen == wanted ? then(command, index) : std::nullopt;
    };
  };
  const auto failing = [](Failure failure) -> Page::Answer {
    return [failure](const Page::Command&, std::size_t) { return std::unexpected(failure); };
  };
  const Failure refused = Failure::zurireviAPIError("API_ERROR", "no");
  // What the session makes of the extension's refusal of a DevTools command.
  const std::string kRefusedCode = "browserProgram.debuggerCommandFailed";
  const Failure notWritten = Failure::inConnectionBroker(refused, "connection.call", false);
  struct Case {
    const char* name;
    Page::Answer answer;
    Failure::Case innermost;
    std::string reason;  // for an unknown outcome
    std::vector<Point> releases;
  };
  Page* current = nullptr;
  const std::vector<Case> cases = {
      {"document changes after the first step",
       nthMouseEvent(3,
                     [&](const Page::Command&, std::size_t) {
                       current->document.loaderID = "loader-2";
                       return std::nullopt;
                     }),
       Failure::Case::outcomeUnknownAfterDispatch,
       "page document changed during pointer drag",
       {{7, 8}}},
      {"press refused",
       nthMouseEvent(2, failing(refused)),
       Failure::Case::outcomeUnknownAfterDispatch,
       kRefusedCode,
       {{5, 6}}},
      {"press answered with members",
       nthMouseEvent(2,
                     [](const Page::Command&, std::size_t) {
                       return std::optional(std::expected<BrowserProgramJSONValue, Failure>(JsonObject{{"x", 1}}));
                     }),
       Failure::Case::outcomeUnknownAfterDispatch,
       "browserProgram.zurireviResponseInvalid",
       {{5, 6}}},
      {"press never fully written",
       nthMouseEvent(2, failing(notWritten)),
       Failure::Case::outcomeUnknownAfterDispatch,
       kRefusedCode,
       {}},
      // The refused release and the attempt after it.
      {"final release refused",
       nthMouseEvent(5, failing(refused)),
       Failure::Case::outcomeUnknownAfterDispatch,
       kRefusedCode,
       {{9, 10}, {9, 10}}},
      {"cancelled during a step",
       nthMouseEvent(4, failing(Failure::programCancelled())),
       Failure::Case::programCancelled,
       "",
       {{9, 10}}},
  };
  for (const auto& c : cases) {
    PointerBed bed;
    current = &bed.page;
    bed.page.answer = c.answer;
    auto dragged = bed.drag(PointerBed::dragRequest(path));
    ASSERT_FALSE(dragged) << c.name;
    EXPECT_EQ(dragged.error().innermostFailure().kind(), c.innermost) << c.name << ": " << dragged.error().code();
    if (c.innermost == Failure::Case::outcomeUnknownAfterDispatch) {
      EXPECT_EQ(dragReasonOf(dragged.error()), c.reason) << c.name;
    }
    EXPECT_EQ(releasePoints(bed.page), c.releases) << c.name;
  }
}

TEST(PointerDragScripted, NothingIsDispatchedWhenTheDocumentOrViewportNoLongerFitsTheApproval) {
  {
    PointerBed bed;
    bed.page.document.url = "http://site-a.test/pages/other.html";
    auto dragged = bed.drag(PointerBed::dragRequest({{5, 6}}));
    ASSERT_FALSE(dragged);
    EXPECT_EQ(dragged.error().kind(), Failure::Case::actionApprovalStale);
    EXPECT_EQ(dragReasonOf(dragged.error()), "page-document-changed-before-pointer-drag");
    EXPECT_TRUE(bed.page.mouseEvents().empty());
  }
  {
    PointerBed bed;
    auto dragged = bed.drag(PointerBed::dragRequest({{5, 6}, {800, 10}}, true));
    ASSERT_FALSE(dragged);
    EXPECT_EQ(dragged.error(),
              Failure::pagePointerMoveFailed(BrowserPagePointerMoveFailureKind::geometryInvalid,
                                             "AX drag path is outside the active CSS viewport", false));
    EXPECT_TRUE(bed.page.mouseEvents().empty());
  }
  {
    PointerBed bed;
    bed.page.document.loaderID = "loader-2";
    auto moved = move(bed.page, bed.clock, {Page::tab(), {5, 6}, 0},
                      PointerBed::approvalOf(
                          {Page::tab(), Page::firstDocument(), {5, 6}, 0, std::nullopt, std::nullopt, false, false}),
                      *bed.invocation);
    ASSERT_FALSE(moved);
    EXPECT_EQ(dragReasonOf(moved.error()), "page-document-changed-before-pointer-move");
    EXPECT_TRUE(bed.page.mouseEvents().empty());
  }
}

TEST(PointerDragScripted, ABindingThatDescribesAnotherRequestIsRefusedBeforeAnySession) {
  const auto request = PointerBed::dragRequest({{5, 6}, {7, 8}});
  const auto refusedDrag = [&](BrowserPagePointerMoveBinding binding) {
    PointerBed bed;
    auto approval = PointerBed::approvalOf(PointerBed::dragBinding(request));
    approval.binding = std::make_shared<const BrowserPagePointerMoveBinding>(std::move(binding));
    auto dragged = dragPath(bed.page, bed.clock, approval, request, *bed.invocation);
    EXPECT_TRUE(bed.page.commands.empty());
    return dragged ? Failure::invalidArguments() : dragged.error();
  };
  const Failure dragRefusal = Failure::workerProtocolViolation("page.dragPath approved target does not match request");
  auto binding = PointerBed::dragBinding(request);
  binding.dragPath->back().x = 7.5;
  EXPECT_EQ(refusedDrag(binding), dragRefusal);
  binding = PointerBed::dragBinding(request);
  binding.modifiers = 0;
  EXPECT_EQ(refusedDrag(binding), dragRefusal);
  binding = PointerBed::dragBinding(request);
  binding.validateDragPathInViewport = true;
  EXPECT_EQ(refusedDrag(binding), dragRefusal);
  binding = PointerBed::dragBinding(request);
  binding.scrollDelta = BrowserPageScrollDelta{0, 1};
  EXPECT_EQ(refusedDrag(binding), dragRefusal);

  // A move binding that carries a path or a wheel delta is no move binding.
  const BrowserPagePointerMoveRequest moveRequest{Page::tab(), {5, 6}, 0};
  for (auto moveBinding :
       {BrowserPagePointerMoveBinding{
            Page::tab(), Page::firstDocument(), {5, 6}, 0, std::nullopt, std::vector<Point>{{5, 6}}, false, false},
        BrowserPagePointerMoveBinding{
            Page::tab(), Page::firstDocument(), {5, 6}, 0, BrowserPageScrollDelta{0, 1}, std::nullopt, false, false}}) {
    PointerBed bed;
    BrowserProgramActionApprovalRequest approval;
    approval.binding = std::make_shared<const BrowserPagePointerMoveBinding>(moveBinding);
    auto moved = move(bed.page, bed.clock, moveRequest, approval, *bed.invocation);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), Failure::workerProtocolViolation("page.move approved target does not match request"));
    EXPECT_TRUE(bed.page.commands.empty());
  }
}

TEST(PointerDragScripted, AMoveThatMayHaveLandedReportsItsOutcomeUnknown) {
  const BrowserPagePointerMoveRequest request{Page::tab(), {5, 6}, 2};
  const auto approval =
      PointerBed::approvalOf({Page::tab(), Page::firstDocument(), {5, 6}, 2, std::nullopt, std::nullopt, false, false});
  const Failure refused = Failure::zurireviAPIError("API_ERROR", "no");
  struct Case {
    const char* name;
    bool refuse;
    bool navigate;
    std::string reason;
  };
  for (const auto& c : {Case{"refused", true, false, "mouseMoved: browserProgram.debuggerCommandFailed"},
                        Case{"navigated", false, true, "page document changed after pointer move"}}) {
    PointerBed bed;
    bed.page.answer = [&](const Page::Command& command,
                          std::size_t) -> std::optional<std::expected<BrowserProgramJSONValue, Failure>> {
      if (command.method != "Input.dispatchMouseEvent") return std::nullopt;
      if (c.navigate) bed.page.document.loaderID = "loader-2";
      if (c.refuse) return std::unexpected(refused);
      return std::nullopt;
    };
    auto moved = move(bed.page, bed.clock, request, approval, *bed.invocation);
    ASSERT_FALSE(moved) << c.name;
    EXPECT_EQ(moved.error().kind(), Failure::Case::outcomeUnknownAfterDispatch) << c.name;
    EXPECT_EQ(dragReasonOf(moved.error()), c.reason) << c.name;
    EXPECT_EQ(moved.error().innermostFailure().payloadAs<OperationReasonPayload>().method, "browser.page.move");
  }
}

}  // namespace
}  // namespace browser_provider
