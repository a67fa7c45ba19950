// Scrolls of a real tab: by pages at the viewport and at a point on the fixture's long page, and at an
// element, whose box is scrolled itself; a hidden or covered element and a changed document refuse the
// scroll before any wheel.
#include <gtest/gtest.h>

#include <thread>

#include "browser_provider/locator/element_objects/testing/element_object_page_bed.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/page_operations/scroll/page_scroll_execution.hpp"
#include "browser_provider/page_operations/scroll/scroll_approval_steps.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;
using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using Direction = BrowserPageScrollDirection;

class PageScrollChromium : public testing::ElementObjectPageBed {
 protected:
  void SetUp() override { openPage("page_scroll.html"); }
  template <class Step>
  auto inScrollSession(Step&& step) {
    auto session = makeScrollSession(*chromium_, clock_, target());
    return runPrepared(session, step);
  }

  BrowserPageScrollBinding viewportBinding(Direction direction, double pages) {
    auto bound = inScrollSession(captureScrollViewportBinding);
    EXPECT_TRUE(bound) << bound.error().code();
    return {target(), *bound, direction, pages};
  }

  // The element `selector` selects, bound as a snapshot reference would bind it.
  BrowserPageActionElementBinding elementBinding(const std::string& selector) {
    auto bound = inScrollSession([&](Session& s) { return bindElement(s, {}, selector, parseScrollAXNodes); });
    EXPECT_TRUE(bound) << selector << ": " << (bound ? "" : bound.error().code());
    return bound.value_or(BrowserPageActionElementBinding{});
  }

  std::expected<BrowserPageScrollPreparation, Failure> scroll(const BrowserPageScrollBinding& binding) {
    return inScrollSession([&](Session& s) { return executeScroll(s, false, binding, approval(), invocation_); });
  }

  static BrowserProgramActionApprovalRequest approval() {
    BrowserProgramActionApprovalRequest approved;
    approved.method = "browser.page.scroll";
    approved.operationDigest = std::string(64, 'a');
    return approved;
  }

  // The page's scroll position once it stopped moving.
  double settled(const std::string& expression) {
    double last = -1;
    for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit;
         std::chrono::steady_clock::now() < giveUp;) {
      const auto value = evaluateInPage(expression);
      const double now = value.ifInteger() != nullptr ? static_cast<double>(*value.ifInteger()) : *value.ifNumber();
      if (now == last && now > 0) return now;
      last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return last;
  }

  BrowserProgramInvocationContext invocation_{
      "5e5e5e5e-0000-4000-8000-00000scroll",
      BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value()};
};

TEST_F(PageScrollChromium, ScrollsTheViewportByPagesAtItsCentre) {
  const auto height = *evaluateInPage("document.documentElement.clientHeight").ifInteger();
  const auto width = *evaluateInPage("document.documentElement.clientWidth").ifInteger();
  const auto binding = viewportBinding(Direction::down, 2);
  auto done = scroll(binding);
  ASSERT_TRUE(done) << done.error().code();
  EXPECT_EQ(done->point, (BrowserPageScrollPoint{width * 0.5, height * 0.5}));
  EXPECT_EQ(done->axisDimension, 100);
  EXPECT_EQ(settled("scrollY"), 200);

  const auto result = scrollResultJSON(binding, 12, *done);
  EXPECT_EQ(*result.find("delta"), (BrowserPageScrollDelta{0, 200}.jsonValue()));
  EXPECT_EQ(*result.find("scrollTarget"), Json(foundation::JsonObject{{"kind", "viewport"}}));
  EXPECT_EQ(*result.find("elapsedMilliseconds"), Json(12));
}

TEST_F(PageScrollChromium, ScrollsAPointByWholeViewportLengths) {
  const auto height = *evaluateInPage("document.documentElement.clientHeight").ifInteger();
  // Beside the fixture's boxes, so the wheel reaches the page itself.
  auto bound = inScrollSession([](Session& s) { return captureScrollPointBinding(s, {450, 300}); });
  ASSERT_TRUE(bound) << bound.error().code();
  auto done = scroll({target(), *bound, Direction::down, 1});
  ASSERT_TRUE(done) << done.error().code();
  EXPECT_EQ(done->axisDimension, height);
  EXPECT_EQ(settled("scrollY"), height);

  auto outside = inScrollSession([](Session& s) { return captureScrollPointBinding(s, {50, 100'000}); });
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().payloadAs<ScrollFailurePayload>().evidence,
            "scroll point is outside the active CSS viewport");
}

TEST_F(PageScrollChromium, ScrollsAnElementInsideItsOwnBox) {
  auto done = scroll({target(), elementBinding("#box"), Direction::down, 1});
  ASSERT_TRUE(done) << done.error().code();
  EXPECT_TRUE(done->pageMayHaveScrolled);
  EXPECT_EQ(done->axisDimension, 152);  // the box with its border
  EXPECT_EQ(settled("document.getElementById('box').scrollTop"), 152);
  EXPECT_EQ(*evaluateInPage("scrollY").ifInteger(), 0);

  // An element far below is scrolled into view first.
  auto below = scroll({target(), elementBinding("#below"), Direction::down, 0.5});
  ASSERT_TRUE(below) << below.error().code();
  EXPECT_GT(*evaluateInPage("scrollY").ifInteger(), 0);
}

TEST_F(PageScrollChromium, RefusesHiddenCoveredAndChangedTargetsBeforeTheWheel) {
  auto hidden = scroll({target(), elementBinding("#hidden"), Direction::down, 1});
  ASSERT_FALSE(hidden);
  // No box to aim at: refused before DevTools scrolled anything.
  ASSERT_EQ(hidden.error().kind(), Failure::Case::pageScrollFailed) << hidden.error().code();
  const auto& invisible = hidden.error().payloadAs<ScrollFailurePayload>();
  EXPECT_EQ(invisible.evidence, "element is disconnected, child-frame scoped, or not visible");
  EXPECT_FALSE(invisible.pageMayHaveScrolled);

  auto covered = scroll({target(), elementBinding("#covered"), Direction::down, 1});
  ASSERT_FALSE(covered);
  ASSERT_EQ(covered.error().innermostFailure().kind(), Failure::Case::pageScrollFailed);
  const auto& intercepted = covered.error().innermostFailure().payloadAs<ScrollFailurePayload>();
  EXPECT_EQ(intercepted.kind, BrowserPageScrollFailureKind::hitTargetMismatch);
  EXPECT_TRUE(intercepted.pageMayHaveScrolled);
  EXPECT_FALSE(intercepted.pointerMoveDispatched);

  const auto binding = viewportBinding(Direction::down, 1);
  evaluateInPage("history.pushState({}, '', '#moved'), true");
  auto stale = scroll(binding);
  ASSERT_FALSE(stale);
  ASSERT_EQ(stale.error().kind(), Failure::Case::actionApprovalStale);
  EXPECT_EQ(stale.error().payloadAs<OperationReasonPayload>().reason, "browserProgram.documentChanged");
  // Addressed by accessibility, a same-document URL change keeps the target.
  auto addressed =
      inScrollSession([&](Session& s) { return executeScroll(s, true, binding, approval(), invocation_); });
  EXPECT_TRUE(addressed) << addressed.error().code();
}

TEST_F(PageScrollChromium, FailuresOnceTheBrowserMayHaveScrolledAreOutcomeUnknownOrCarryTheirCleanup) {
  const auto box = elementBinding("#box");
  const auto viewport = viewportBinding(Direction::down, 1);
  const auto refused = [](std::string_view method, std::optional<std::string> type = std::nullopt) {
    return [method = std::string(method), type](const testing::ScriptedPageCommand& command)
               -> std::optional<testing::ScriptedPageCommands::Answer> {
      if (command.method != method) return std::nullopt;
      if (type && command.parameters.findString("type") != nullptr && *command.parameters.findString("type") != *type) {
        return std::nullopt;
      }
      if (method == "Input.dispatchMouseEvent") return BrowserProgramJSONValue(foundation::JsonObject{{"ok", true}});
      return std::unexpected(Failure::debuggerCommandFailed(method, "-32000", "refused"));
    };
  };
  const auto run = [&](const BrowserPageScrollBinding& binding, testing::ScriptedPageCommands::Script script) {
    auto front = scripted(std::move(script));
    auto session = makeScrollSession(front, clock_, target());
    return runPrepared(session, [&](Session& s) { return executeScroll(s, false, binding, approval(), invocation_); });
  };

  auto intoView = run({target(), box, Direction::down, 1}, refused("DOM.scrollIntoViewIfNeeded"));
  ASSERT_FALSE(intoView);
  ASSERT_EQ(intoView.error().kind(), Failure::Case::outcomeUnknownAfterDispatch) << intoView.error().code();
  EXPECT_EQ(intoView.error().payloadAs<OperationReasonPayload>().reason,
            "DOM.scrollIntoViewIfNeeded: browserProgram.debuggerCommandFailed");

  auto wheel = run(viewport, refused("Input.dispatchMouseEvent", "mouseWheel"));
  ASSERT_FALSE(wheel);
  ASSERT_EQ(wheel.error().kind(), Failure::Case::outcomeUnknownAfterDispatch) << wheel.error().code();
  EXPECT_EQ(wheel.error().payloadAs<OperationReasonPayload>().reason,
            "mouseWheel: browserProgram.zurireviResponseInvalid");

  // A visibility script that throws, then a release that fails: the release rides beside the first failure.
  auto both = run({target(), box, Direction::down, 1}, [](const testing::ScriptedPageCommand& command)
                                                           -> std::optional<testing::ScriptedPageCommands::Answer> {
    if (command.method == "Runtime.callFunctionOn") {
      return BrowserProgramJSONValue(foundation::JsonObject{{"exceptionDetails", foundation::JsonObject{}}});
    }
    if (command.method == "Runtime.releaseObject") return BrowserProgramJSONValue(foundation::JsonObject{{"x", 1}});
    return std::nullopt;
  });
  ASSERT_FALSE(both);
  ASSERT_EQ(both.error().kind(), Failure::Case::contextualFailure) << both.error().code();
  EXPECT_EQ(both.error().innermostFailure().payloadAs<ScrollFailurePayload>().evidence,
            "scroll visibility response invalid");
}

TEST_F(PageScrollChromium, AWheelBeyondTheSafetyBoundaryIsRefusedAfterTheMove) {
  auto bound = inScrollSession([](Session& s) { return captureScrollPointBinding(s, {50, 50}); });
  ASSERT_TRUE(bound);
  auto refused = scroll({target(), *bound, Direction::down, 3'000'000});
  ASSERT_FALSE(refused);
  const auto& failure = refused.error().payloadAs<ScrollFailurePayload>();
  EXPECT_EQ(failure.evidence, "wheel magnitude exceeds the Provider safety boundary");
  EXPECT_TRUE(failure.pointerMoveDispatched);
  EXPECT_FALSE(failure.wheelDispatched);
  EXPECT_EQ(*evaluateInPage("scrollY").ifInteger(), 0);
}

}  // namespace
}  // namespace browser_provider
