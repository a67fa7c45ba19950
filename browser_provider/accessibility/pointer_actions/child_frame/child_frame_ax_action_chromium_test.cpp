// Canonical child-frame actions in chromium on a site-a page holding a site-b frame, rendered by its own
// process: a click lands on the frame's button as a trusted event, a scroll of two pages over a 300-px list
// moves it 600 px, a node renamed or a document replaced before the action is refused with no input sent,
// and a failure after the node was scrolled into view is an unknown outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "browser_provider/accessibility/pointer_actions/child_frame/child_frame_ax_action.hpp"
#include "browser_provider/accessibility/pointer_actions/testing/ax_pointer_test_reads.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/values/json/finite_json_number.hpp"
#include "foundation/crypto/sha256.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using testing::axPointerFailureReason;
using Identity = BrowserAXCanonicalRevisionStore::FrameIdentity;
using foundation::Json;
using foundation::JsonObject;

class ChildFrameAXActionChromium : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("ax_pointer_top.html"); }

  // The node `selector` selects in the cross-site frame, as a committed capture would hold it.
  Identity capturedNode(const std::string& selector) {
    auto identity = run([&](CorvaneZurireviDebuggerPageSession& s) -> std::expected<Identity, Failure> {
      auto scope = testing::liveFrameScope(s, {"#cross"});
      if (!scope) return std::unexpected(scope.error());
      auto route = resolveFrameRoute(s, *scope, scope->entries.size() - 1);
      if (!route) return std::unexpected(route.error());
      auto object = testing::elementObjectIn(s, *scope, selector);
      if (!object) return std::unexpected(object.error());
      auto described = s.sendCommand("DOM.describeNode", JsonObject{{"objectId", *object}}, std::nullopt, {}, *route);
      if (!described) return std::unexpected(described.error());
      const auto backend = *integerValue(*described->find("node")->find("backendNodeId"));
      auto partial =
          s.sendCommand("Accessibility.getPartialAXTree",
                        JsonObject{{"backendNodeId", backend}, {"fetchRelatives", false}}, std::nullopt, {}, *route);
      if (!partial) return std::unexpected(partial.error());
      const Json& ax = partial->find("nodes")->ifArray()->front();
      auto main = fetchFrameTree(s);
      if (!main) return std::unexpected(main.error());
      BrowserAXCanonicalNode node;
      node.role = *ax.find("role")->find("value");
      node.backendDOMNodeID = backend;
      node.accessibilityNodeID = *ax.findString("nodeId");
      node.frameID = scope->entries.back().frameID;
      node.targetID = scope->entries.back().targetID;
      return Identity{node, {}, *scope, *main};
    });
    EXPECT_TRUE(identity) << (identity ? "" : axPointerFailureReason(identity.error()));
    return identity.value_or(Identity{});
  }

  std::expected<BrowserProgramJSONValue, Failure> act(const Identity& node, ChildFrameAXActionKind kind,
                                                      PageSessionConnection* connection = nullptr) {
    return performCanonicalChildFrameAXAction(connection != nullptr ? *connection : *chromium_, clock_,
                                              {target(), node, arguments, *invocation_, kind});
  }
  double frameNumber(const std::string& expression) {
    const Json value = evaluateIn({"#cross"}, expression);
    const auto number = finiteJSONNumber(&value);
    return number.value_or(-1);
  }
  std::size_t mouseEvents() const { return sentCount("Input.dispatchMouseEvent"); }

  const Json arguments = Json(JsonObject{{"captureToken", "token"}, {"identity", "node"}});
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(ChildFrameAXActionChromium, AClickLandsOnTheButtonOfTheCrossSiteFrame) {
  const Identity button = capturedNode("#frame-button");
  ASSERT_EQ(button.frameScope.entries.size(), 2u);
  ASSERT_TRUE(button.frameScope.entries.back().targetID) << "the frame should render in its own process";
  auto noted = this->scripted(
      [](const testing::ScriptedPageCommand&) -> std::optional<testing::ScriptedPageCommands::Answer> { return {}; });
  auto clicked = act(button, ChildFrameAXActionKind::click(), &noted);
  ASSERT_TRUE(clicked) << axPointerFailureReason(clicked.error());
  // The node's point is measured in the frame's own world, created with universal access.
  const auto world = std::ranges::find_if(noted.commands, [](const testing::ScriptedPageCommand& command) {
    return command.method == "Page.createIsolatedWorld" &&
           command.parameters.findString("worldName") != nullptr &&
           *command.parameters.findString("worldName") == "corvane-talvo-ax-frame-v1";
  });
  ASSERT_NE(world, noted.commands.end());
  ASSERT_NE(world->parameters.find("grantUniveralAccess"), nullptr);
  EXPECT_EQ(*world->parameters.find("grantUniveralAccess"), Json(true));
  // The page's own handler wrote what it saw into the button.
  EXPECT_EQ(evaluateIn({"#cross"}, "document.getElementById('frame-button').dataset.clicks"), Json("1"));
  EXPECT_EQ(evaluateIn({"#cross"}, "document.getElementById('frame-button').dataset.trusted"), Json("true"));
  EXPECT_EQ(*clicked->findString("operation"), "clickPoint");
  EXPECT_EQ(evaluateInPage("window.topClicks || 0"), Json(std::int64_t{0}));
}

TEST_F(ChildFrameAXActionChromium, TwoPagesOverAThreeHundredPixelListScrollItSixHundred) {
  const Identity list = capturedNode("#list");
  auto scrolled = act(list, ChildFrameAXActionKind::scroll(BrowserPageScrollDirection::down, 2));
  ASSERT_TRUE(scrolled) << axPointerFailureReason(scrolled.error());
  EXPECT_EQ(*scrolled->find("delta"), Json(JsonObject{{"x", 0.0}, {"y", 600.0}}));
  EXPECT_EQ(*scrolled->find("pageMayHaveScrolled"), Json(true));
  EXPECT_EQ(testing::settledOffset([&] { return frameNumber("document.getElementById('list').scrollTop"); }), 600);
}

TEST_F(ChildFrameAXActionChromium, AChangedNodeOrDocumentIsRefusedBeforeAnyInput) {
  // Renamed: another role, so the accessibility node is no longer the captured one.
  const Identity button = capturedNode("#frame-button");
  (void)evaluateIn({"#cross"}, "document.getElementById('frame-button').setAttribute('role', 'checkbox'), true");
  auto renamed = act(button, ChildFrameAXActionKind::click());
  ASSERT_FALSE(renamed);
  EXPECT_EQ(axPointerFailureReason(renamed.error()), "AX-child-click-AX-node-changed");

  // The frame's document replaced: the captured frame path no longer resolves.
  const Identity list = capturedNode("#list");
  (void)evaluateInPage("document.getElementById('cross').src += '?again', true");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto replaced = act(list, ChildFrameAXActionKind::scroll(BrowserPageScrollDirection::down, 1));
  ASSERT_FALSE(replaced);
  EXPECT_NE(replaced.error().innermostFailure().kind(), Failure::Case::outcomeUnknownAfterDispatch)
      << axPointerFailureReason(replaced.error());
  EXPECT_EQ(mouseEvents(), 0u);
}

TEST_F(ChildFrameAXActionChromium, AFailureAfterTheNodeWasScrolledIntoViewIsAnUnknownOutcome) {
  const Identity list = capturedNode("#list");
  // Far beyond the largest wheel the scroll sends.
  auto refused = act(list, ChildFrameAXActionKind::scroll(BrowserPageScrollDirection::up, 1e8));
  ASSERT_FALSE(refused);
  EXPECT_EQ(mouseEvents(), 0u);
  const Failure& innermost = refused.error().innermostFailure();
  ASSERT_EQ(innermost.kind(), Failure::Case::outcomeUnknownAfterDispatch) << axPointerFailureReason(refused.error());
  const auto& payload = innermost.payloadAs<OperationReasonPayload>();
  EXPECT_EQ(payload.method, "browser.page.axCanonicalScroll");
  EXPECT_EQ(payload.operationDigest, foundation::sha256Hex(*encodedData(arguments)));
  EXPECT_TRUE(payload.reason.starts_with("pageMayHaveScrolled=true; browserProgram.workerProtocolViolation"))
      << payload.reason;
}

TEST_F(ChildFrameAXActionChromium, ATopDocumentNodeHasNoChildFrameIdentity) {
  Identity button = capturedNode("#frame-button");
  button.frameScope.entries.resize(1);
  auto refused = act(button, ChildFrameAXActionKind::click());
  ASSERT_FALSE(refused);
  EXPECT_EQ(axPointerFailureReason(refused.error()), "AX-child-click-child-identity-invalid");
}

// DevTools answers no real page gives, in front of the browser: each refused with its reason, the node's
// object released exactly once whenever it was resolved, no input sent, and a failure from the script call on
// reported as an unknown outcome.
TEST_F(ChildFrameAXActionChromium, AnswersNoPageGivesAreRefusedAndTheObjectIsReleasedOnce) {
  using Answer = testing::ScriptedPageCommands::Answer;
  const Json node = Json(JsonObject{{"nodeId", "1"}});
  const struct Case {
    std::string method;
    Answer answer;
    std::string reason;
    std::size_t releases;
    bool outcomeUnknown;
  } cases[] = {
      {"Accessibility.getPartialAXTree", Json(JsonObject{{"nodes", foundation::JsonArray{node, node}}}),
       "AX-child-click-AX-node-changed", 0, false},
      {"Page.createIsolatedWorld", Json(JsonObject{{"executionContextId", 0}}), "AX-child-click-context-invalid", 0,
       false},
      {"DOM.resolveNode", Json(JsonObject{{"object", JsonObject{}}}), "AX-child-click-node-object-invalid", 0, false},
      {"Runtime.callFunctionOn",
       Json(JsonObject{{"result", JsonObject{{"value", JsonObject{{"x", 1}, {"y", 2}, {"z", 3}}}}}}),
       "AX-child-click-child-point-invalid", 1, true},
      {"Runtime.callFunctionOn", Json(JsonObject{{"exceptionDetails", JsonObject{{"text", "node-obscured"}}}}),
       "AX-child-click-child-point-invalid", 1, true},
      {"Runtime.callFunctionOn", std::unexpected(Failure::bridgeDisconnected()), "browserProgram.bridgeDisconnected", 1,
       true},
      {"Runtime.releaseObject", Json(JsonObject{{"released", true}}), "", 1, true},
  };
  const Identity button = capturedNode("#frame-button");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.reason);
    auto scripted = this->scripted([&](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
      if (command.method == c.method) return c.answer;
      return std::nullopt;
    });
    auto refused = act(button, ChildFrameAXActionKind::click(), &scripted);
    ASSERT_FALSE(refused);
    const auto methods = scripted.methods();
    EXPECT_EQ(std::ranges::count(methods, "Runtime.releaseObject"), static_cast<std::ptrdiff_t>(c.releases));
    EXPECT_EQ(std::ranges::count(methods, "Input.dispatchMouseEvent"), 0);
    const Failure& innermost = refused.error().innermostFailure();
    if (!c.outcomeUnknown) {
      EXPECT_EQ(axPointerFailureReason(refused.error()), c.reason);
      continue;
    }
    ASSERT_EQ(innermost.kind(), Failure::Case::outcomeUnknownAfterDispatch) << axPointerFailureReason(refused.error());
    const auto& reason = innermost.payloadAs<OperationReasonPayload>().reason;
    EXPECT_TRUE(reason.starts_with("pageMayHaveScrolled=true; ")) << reason;
    EXPECT_NE(reason.find(c.reason.empty() ? "object-release-invalid" : c.reason), std::string::npos) << reason;
  }
  EXPECT_EQ(evaluateIn({"#cross"}, "document.getElementById('frame-button').dataset.clicks || 'none'"), Json("none"));
}

}  // namespace
}  // namespace browser_provider
