// Element clicks in chromium on the click sequence page: a still button, a drifting one, a covered one and
// a button inside an iframe of another site, with a noting connection in front of the browser to see which
// commands went out, in which order, and to move the iframe while a click is under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/locator/click_sequence/element_click_sequence.hpp"
#include "browser_provider/locator/element_objects/testing/element_object_page_bed.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using Answer = testing::ScriptedPageCommands::Answer;

BrowserProgramActionApprovalRequest approvalFor(const std::string& method) {
  BrowserProgramActionApprovalRequest approval;
  approval.method = method;
  approval.operationDigest = std::string(64, 'c');
  return approval;
}

std::string reasonOf(const Failure& failure) {
  const auto evidence = failure.evidenceJSON();
  const auto* reason = evidence.findString("reason");
  return reason != nullptr ? *reason : failure.code();
}

class ElementClickSequence : public testing::ElementObjectPageBed {
 protected:
  void SetUp() override { openPage("click_sequence.html"); }

  // Resolves the element and clicks it, all in one click session on `connection`.
  std::expected<BrowserPageClickPoint, Failure> click(PageSessionConnection& connection,
                                                      const std::vector<std::string>& frames,
                                                      const std::string& selector, bool force = false,
                                                      int clickCount = 1, bool pauseUntilTheDriftMoves = false) {
    auto prepared = session(connection, CorvaneZurireviPageOperation::click);
    return runPrepared(prepared, [&](Session& s) -> std::expected<BrowserPageClickPoint, Failure> {
      auto located = locate(s, frames, selector, false);
      if (!located) return std::unexpected(located.error());
      auto mainFrame = fetchFrameTree(s);
      if (!mainFrame) return std::unexpected(mainFrame.error());
      BrowserPageActionElementBinding binding;
      binding.target = s.target();
      binding.mainFrame = *mainFrame;
      binding.backendDOMNodeID = located->backendNodeID;
      binding.resolutionKind = BrowserPageActionElementResolutionKind::locator;
      binding.frameScope = located->scope;
      const auto approval = approvalFor("browser.locator.click");
      ClickPause pause;
      // The page moves the drifting button 0.6 px every 20 ms, which a loaded machine may not do often enough
      // within the pause: the pause lasts until it has moved past the readings' tolerance.
      if (pauseUntilTheDriftMoves) pause = [&s](foundation::Clock::Duration) { awaitTheNextDrift(s); };
      return clickActionElement(s, {binding, approval, force, clickCount, std::move(pause)});
    });
  }
  std::expected<BrowserPageClickPoint, Failure> click(const std::vector<std::string>& frames,
                                                      const std::string& selector, bool force = false,
                                                      int clickCount = 1, bool pauseUntilTheDriftMoves = false) {
    return click(*chromium_, frames, selector, force, clickCount, pauseUntilTheDriftMoves);
  }
  static void awaitTheNextDrift(Session& s) {
    const auto moved = s.sendCommand(
        "Runtime.evaluate",
        foundation::JsonObject{{"expression", "new Promise((moved) => { const button = document.getElementById('drifting');"
                                              " const left = parseFloat(button.style.left); const poll = setInterval(() => {"
                                              " if (Math.abs(parseFloat(button.style.left) - left) > 2) {"
                                              " clearInterval(poll); moved(true); } }, 5); })"},
                               {"awaitPromise", true},
                               {"returnByValue", true}});
    EXPECT_TRUE(moved) << moved.error().code();
  }

  std::string eventsOf(const std::string& id) {
    const auto events = evaluateInPage("document.getElementById('" + id + "').dataset.events || ''");
    return events.ifString() != nullptr ? *events.ifString() : "";
  }
  std::size_t mouseEventsSent() const { return sentCount("Input.dispatchMouseEvent"); }
  // The centre of the frame's button in the frame's viewport, as [x, y].
  foundation::Json innerCentre() {
    return evaluateIn({"#frame"}, "(() => { const r = document.getElementById('inner').getBoundingClientRect(); "
                                  "return [r.x + r.width / 2, r.y + r.height / 2]; })()");
  }
};

bool isChildPointCall(const testing::ScriptedPageCommand& command) {
  const auto* declaration = command.parameters.findString("functionDeclaration");
  return command.method == "Runtime.callFunctionOn" && declaration != nullptr &&
         declaration->find("document mismatch") != std::string::npos;
}

Answer invalidRelease() { return Answer(foundation::Json(foundation::JsonObject{{"x", 1}})); }

TEST_F(ElementClickSequence, BackgroundClickOnATopLevelButtonSendsOneTrustedClick) {
  struct Case {
    int clickCount;
    std::string events;
  };
  const Case cases[] = {
      {1, "mousedown:true mouseup:true click:true"},
      {2, "mousedown:true mouseup:true click:true mousedown:true mouseup:true click:true dblclick:true"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.clickCount);
    (void)evaluateInPage("delete document.getElementById('still').dataset.events");
    auto noted = scripted([](const auto&) { return std::optional<Answer>(); });
    auto point = click(noted, {}, "#still", false, test.clickCount);
    ASSERT_TRUE(point) << point.error().code() << " " << reasonOf(point.error());
    EXPECT_DOUBLE_EQ(point->x, 80);
    EXPECT_DOUBLE_EQ(point->y, 40);
    EXPECT_EQ(eventsOf("still"), test.events);
    // The object is given back before the first mouse event, and no command comes between them.
    const auto methods = noted.methods();
    const auto firstMouse = std::ranges::find(methods, "Input.dispatchMouseEvent");
    ASSERT_NE(firstMouse, methods.end());
    EXPECT_EQ(*std::prev(firstMouse), "Runtime.releaseObject");
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "Input.dispatchMouseEvent"), test.clickCount == 1 ? 3 : 5);
    EXPECT_EQ(std::ranges::count(methods, "Target.activateTarget") + std::ranges::count(methods, "Page.bringToFront"),
              0);
  }
}

TEST_F(ElementClickSequence, ElementsThatCannotBeClickedSendNoInput) {
  using ClickKind = BrowserPageClickFailureKind;
  const std::string unstable = "content quads changed during the fixed stability observation";
  struct Case {
    std::string selector;
    bool force;
    std::optional<ClickKind> kind;  // none: the click lands
    std::string evidence;
  };
  const Case cases[] = {
      {"#drifting", false, ClickKind::notVisibleOrStable, unstable},
      {"#drifting", true, ClickKind::notVisibleOrStable, unstable},
      {"#covered", false, ClickKind::hitTargetMismatch, "the fixed clickable point is intercepted by another element"},
      {"#covered", true, std::nullopt, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.selector + (test.force ? " forced" : ""));
    const auto before = mouseEventsSent();
    auto point = click({}, test.selector, test.force, 1, test.selector == "#drifting");
    if (!test.kind) {
      EXPECT_TRUE(point) << point.error().code();
      EXPECT_EQ(mouseEventsSent(), before + 3);
      continue;
    }
    ASSERT_FALSE(point);
    EXPECT_EQ(point.error(), Failure::pageClickFailed(*test.kind, test.evidence, true, false))
        << point.error().code() << " " << reasonOf(point.error());
    EXPECT_EQ(mouseEventsSent(), before);
  }
}

TEST_F(ElementClickSequence, ANavigationBeforeInputMakesTheApprovalStale) {
  // The page moves to another url once the click reads the viewport, before its document check.
  bool moved = false;
  auto navigating = scripted([&](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
    if (command.method == "Page.getLayoutMetrics" && !moved) {
      moved = true;
      auto inner = session(*chromium_);
      (void)inner.sendCommand("Runtime.evaluate",
                              foundation::JsonObject{{"expression", "history.pushState({}, '', '#moved')"}});
    }
    return std::nullopt;
  });
  const auto before = mouseEventsSent();
  auto prepared = session(navigating, CorvaneZurireviPageOperation::click);
  auto point = runPrepared(prepared, [&](Session& s) -> std::expected<BrowserPageClickPoint, Failure> {
    auto located = locate(s, {}, "#still", false);
    if (!located) return std::unexpected(located.error());
    BrowserPageActionElementBinding binding;
    binding.target = s.target();
    auto mainFrame = fetchFrameTree(s);
    if (!mainFrame) return std::unexpected(mainFrame.error());
    binding.mainFrame = *mainFrame;
    binding.backendDOMNodeID = located->backendNodeID;
    const auto approval = approvalFor("browser.locator.click");
    return clickActionElement(s, {binding, approval, false, 1, {}});
  });
  ASSERT_FALSE(point);
  const auto target = BrowserPageTarget{"instance", "connection", tabID_}.jsonValue();
  EXPECT_EQ(point.error(), Failure::actionApprovalStale("browser.locator.click", std::string(64, 'c'),
                                                        "page-document-changed-before-input-dispatch", target))
      << point.error().code();
  EXPECT_EQ(mouseEventsSent(), before);
}

TEST_F(ElementClickSequence, AClickInACrossSiteFrameLandsOnTheProjectedPoint) {
  auto noted = scripted([](const auto&) { return std::optional<Answer>(); });
  auto point = click(noted, {"#frame"}, "#inner");
  ASSERT_TRUE(point) << point.error().code() << " " << reasonOf(point.error());
  // The button's centre inside the frame, carried out by the frame's content box origin in the page.
  const auto centre = innerCentre();
  const auto origin = evaluateInPage("(() => { const f = document.getElementById('frame'); const r = "
                                     "f.getBoundingClientRect(); return [r.x + f.clientLeft, r.y + f.clientTop]; })()");
  ASSERT_TRUE(centre.ifArray() != nullptr && origin.ifArray() != nullptr);
  const auto coordinate = [](const foundation::Json& pair, std::size_t at) {
    const auto& value = pair.ifArray()->at(at);
    return value.ifNumber() != nullptr ? *value.ifNumber() : static_cast<double>(*value.ifInteger());
  };
  EXPECT_NEAR(point->x, coordinate(origin, 0) + coordinate(centre, 0), 0.01);
  EXPECT_NEAR(point->y, coordinate(origin, 1) + coordinate(centre, 1), 0.01);
  // One trusted click, where the frame's button had its centre.
  const auto clicks = evaluateIn({"#frame"}, "document.getElementById('inner').dataset.clicks || ''");
  ASSERT_NE(clicks.ifString(), nullptr);
  EXPECT_EQ(*clicks.ifString(), "true@" + std::to_string(static_cast<int>(coordinate(centre, 0))) + "," +
                                    std::to_string(static_cast<int>(coordinate(centre, 1))));
  // The mouse events go to the tab's own session, never to the frame's.
  for (const auto& command : noted.commands) {
    if (command.method == "Input.dispatchMouseEvent") {
      EXPECT_EQ(command.sessionID, std::nullopt);
    }
  }
}

TEST_F(ElementClickSequence, AFrameThatMovesAfterPreparationGivesAnUnknownOutcomeAndNoInput) {
  // The frame moves while the prepared click gives its object back, before any mouse event; the first
  // release in the frame is the test's own, after it found the element.
  int frameReleases = 0;
  bool moved = false;
  auto moving = scripted([&](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
    if (command.method == "Runtime.releaseObject" && command.sessionID && ++frameReleases == 2) {
      moved = true;
      auto inner = session(*chromium_);
      (void)inner.sendCommand(
          "Runtime.evaluate",
          foundation::JsonObject{{"expression", "document.getElementById('frame').style.left = '340px'"}});
    }
    return std::nullopt;
  });
  const auto before = mouseEventsSent();
  auto point = click(moving, {"#frame"}, "#inner");
  ASSERT_TRUE(moved);
  ASSERT_FALSE(point);
  EXPECT_EQ(point.error().kind(), Failure::Case::outcomeUnknownAfterDispatch) << point.error().code();
  EXPECT_EQ(mouseEventsSent(), before);
  const auto clicks = evaluateIn({"#frame"}, "document.getElementById('inner').dataset.clicks || ''");
  EXPECT_EQ(clicks, foundation::Json(""));
}

TEST_F(ElementClickSequence, OnlyAForcedFrameClickSendsInputAtACoveredButton) {
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force);
    const auto before = mouseEventsSent();
    auto point = click({"#frame"}, "#veiled", force);
    if (force) {
      EXPECT_TRUE(point) << point.error().code() << " " << reasonOf(point.error());
      EXPECT_EQ(mouseEventsSent(), before + 3);
    } else {
      // The hit test fails after the scroll was sent, so the program cannot know what the page did.
      ASSERT_FALSE(point);
      EXPECT_EQ(point.error().kind(), Failure::Case::outcomeUnknownAfterDispatch) << point.error().code();
      const auto& reason = point.error().payloadAs<OperationReasonPayload>().reason;
      EXPECT_NE(reason.find("hitTargetMismatch"), std::string::npos) << reason;
      EXPECT_EQ(mouseEventsSent(), before);
    }
    // Forced or not, the veil over the button is what a real pointer there reaches.
    EXPECT_EQ(evaluateIn({"#frame"}, "document.getElementById('veiled').dataset.clicks || ''"), foundation::Json(""));
  }
}

TEST_F(ElementClickSequence, TopLevelFailuresBeforeInputGiveTheObjectBackFirst) {
  using ClickKind = BrowserPageClickFailureKind;
  const auto scrollFailure = Failure::zurireviResponseInvalid("DOM.scrollIntoViewIfNeeded", "scripted");
  const auto releaseFailure = [](bool scrolled) {
    return Failure::pageClickFailed(ClickKind::objectCleanupFailed, "Runtime.releaseObject response invalid", scrolled,
                                    false);
  };
  struct Case {
    const char* name;
    bool failScroll;
    Failure failure;
  };
  const Case cases[] = {
      {"the release refused after a sound preparation", false, releaseFailure(true)},
      // The scroll never answered, so the release says the element was not scrolled.
      {"the scroll and the release refused", true,
       Failure::withCleanupFailure(scrollFailure, "Runtime.releaseObject", releaseFailure(false))},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    bool resolved = false;
    auto refusing = scripted([&](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
      if (command.method == "DOM.resolveNode") resolved = true;
      if (command.method == "DOM.scrollIntoViewIfNeeded" && test.failScroll) {
        return Answer(std::unexpected(scrollFailure));
      }
      if (command.method == "Runtime.releaseObject" && resolved) return invalidRelease();
      return std::nullopt;
    });
    const auto before = mouseEventsSent();
    auto point = click(refusing, {}, "#still");
    EXPECT_EQ(point, std::unexpected(test.failure)) << (point ? "" : point.error().code());
    EXPECT_EQ(mouseEventsSent(), before);
  }
}

TEST_F(ElementClickSequence, FrameClickFailuresAfterTheScrollAreUnknownOutcomes) {
  const auto centre = innerCentre();
  ASSERT_NE(centre.ifArray(), nullptr);
  struct Case {
    const char* name;
    double drift;            // added to the second reading of the child point
    bool refuseRelease;      // the release after the preparation
    std::string reasonPart;  // empty: the click lands
  };
  const Case cases[] = {
      {"moved by 0.6", 0.6, false, "frame-locator-click-point-unstable"},
      {"moved by 0.5", 0.5, false, ""},
      {"release refused", 0, true, "browserProgram.pageClickFailed"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    int childReadings = 0;
    bool prepared = false;
    auto drifting = scripted([&](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
      if (isChildPointCall(command) && ++childReadings == 2) {
        prepared = true;
        const auto& at = *centre.ifArray();
        const auto number = [](const foundation::Json& v) {
          return v.ifNumber() != nullptr ? *v.ifNumber() : static_cast<double>(*v.ifInteger());
        };
        return Answer(foundation::Json(foundation::JsonObject{
            {"result", foundation::JsonObject{{"type", "object"},
                                              {"value", foundation::JsonObject{{"x", number(at[0]) + test.drift},
                                                                               {"y", number(at[1])}}}}}}));
      }
      // The element's own release is on the frame's route; the owner's, measured meanwhile, is at the top.
      if (command.method == "Runtime.releaseObject" && command.sessionID && prepared && test.refuseRelease) {
        prepared = false;
        return invalidRelease();
      }
      return std::nullopt;
    });
    const auto before = mouseEventsSent();
    auto point = click(drifting, {"#frame"}, "#inner");
    if (test.reasonPart.empty()) {
      EXPECT_TRUE(point) << point.error().code() << " " << reasonOf(point.error());
      EXPECT_EQ(mouseEventsSent(), before + 3);
      continue;
    }
    ASSERT_FALSE(point);
    EXPECT_EQ(point.error().kind(), Failure::Case::outcomeUnknownAfterDispatch) << point.error().code();
    const auto& reason = point.error().payloadAs<OperationReasonPayload>().reason;
    EXPECT_NE(reason.find(test.reasonPart), std::string::npos) << reason;
    EXPECT_EQ(mouseEventsSent(), before);
  }
}

}  // namespace
}  // namespace browser_provider
