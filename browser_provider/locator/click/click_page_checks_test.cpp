// The click checks and the click geometry on real pages: headless chromium shows the click fixture page,
// whose buttons are covered, disabled, hidden, in a shadow tree, past the viewport and inside frames of the
// same and of another site.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "browser_provider/locator/click/click_geometry.hpp"
#include "browser_provider/locator/click/click_page_checks.hpp"
#include "browser_provider/locator/click/testing/click_page_bed.hpp"
#include "browser_provider/locator/click/testing/scripted_page_connection.hpp"
#include "browser_provider/prepared_sessions/frames/browser_flat_frame_route.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageClickFailureKind;

Failure checkFailed(Kind kind, std::string evidence, bool scrolled = false) {
  return testing::clickFailedBeforeInput(kind, std::move(evidence), scrolled);
}

std::string byID(const std::string& id) { return "document.getElementById('" + id + "')"; }
const std::string kSameSiteFrame = byID("same-site") + ".contentDocument";
const std::string kShadowed = byID("host") + ".shadowRoot.getElementById('shadowed')";

class ClickPageChecks : public testing::ClickPageBed {
 protected:
  void SetUp() override { open("click_targets.html"); }

  std::string objectOf(const std::string& element) {
    auto checking = session();
    auto object = resolveClickObject(checking, backendNodeOf(element));
    EXPECT_TRUE(object) << element;
    return object.value_or("");
  }
  // Where a click on the element would aim, from its quads and the viewport as the browser reports them.
  std::expected<BrowserPageClickPoint, Failure> pointOf(const std::string& element) {
    auto measuring = session();
    auto quads = readContentQuads(measuring, backendNodeOf(element));
    if (!quads) return std::unexpected(quads.error());
    auto viewport = readCSSViewportSize(measuring);
    if (!viewport) return std::unexpected(viewport.error());
    return clickablePointInViewport(*quads, *viewport);
  }
};

TEST_F(ClickPageChecks, ActionabilityOfRealElements) {
  const auto scoped = checkFailed(Kind::notVisibleOrStable, "element is disconnected or child-frame scoped");
  const auto invisible = checkFailed(Kind::notVisibleOrStable, "element is not visible");
  const auto disabled = checkFailed(Kind::disabled, "DOM actionability state is disabled");
  struct Case {
    std::string element;
    bool skipStateChecks;
    bool childFrame;
    std::expected<void, Failure> expected;
  };
  const std::vector<Case> cases = {
      {byID("plain"), false, false, {}},
      {byID("disabled"), false, false, std::unexpected(disabled)},
      {byID("aria-disabled"), false, false, std::unexpected(disabled)},
      {byID("aria-disabled-upper"), false, false, {}},
      {byID("display-none"), false, false, std::unexpected(invisible)},
      {byID("visibility-hidden"), false, false, std::unexpected(invisible)},
      {byID("disabled"), true, false, {}},
      {byID("display-none"), true, false, {}},
      {kShadowed, false, false, {}},
      // An element of a same-site frame is not in the top-level document, but is in its own frame's.
      {kSameSiteFrame + ".getElementById('inner')", true, false, std::unexpected(scoped)},
      {kSameSiteFrame + ".getElementById('inner')", false, true, {}},
  };
  for (const auto& test : cases) {
    const auto object = objectOf(test.element);
    auto checking = session();
    EXPECT_EQ(checkClickActionability(checking, object, test.skipStateChecks, test.childFrame, std::nullopt),
              test.expected)
        << test.element << (test.skipStateChecks ? " forced" : "") << (test.childFrame ? " as a child frame" : "");
  }
}

TEST_F(ClickPageChecks, AnElementRemovedAfterItsObjectWasTakenFailsEvenWhenForced) {
  const auto object = objectOf(byID("removable"));
  evaluate(byID("removable") + ".remove()");
  auto checking = session();
  EXPECT_EQ(checkClickActionability(checking, object, true, false, std::nullopt),
            std::unexpected(checkFailed(Kind::notVisibleOrStable, "element is disconnected or child-frame scoped")));
  EXPECT_EQ(verifyClickHitTarget(checking, object, std::nullopt, {80, 460}),
            std::unexpected(checkFailed(Kind::hitTargetMismatch,
                                        "the fixed clickable point is intercepted by another element", true)));
}

TEST_F(ClickPageChecks, TheHitTestFindsTheElementOnlyWhereNothingCoversIt) {
  const auto intercepted =
      checkFailed(Kind::hitTargetMismatch, "the fixed clickable point is intercepted by another element", true);
  struct Case {
    const char* name;
    std::string element;
    std::string aimedAt;
    std::expected<void, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"uncovered", byID("plain"), byID("plain"), {}},
      {"under an overlay", byID("covered"), byID("covered"), std::unexpected(intercepted)},
      {"on a child of the element", byID("with-child"), byID("child"), {}},
      // The document would name the shadow host at this point; the shadow root names the button.
      {"inside a shadow tree", kShadowed, kShadowed, {}},
      {"aimed at another element", byID("plain"), byID("disabled"), std::unexpected(intercepted)},
  };
  for (const auto& test : cases) {
    const auto point = pointOf(test.aimedAt);
    ASSERT_TRUE(point) << test.name << ": " << point.error().code();
    const auto object = objectOf(test.element);
    auto checking = session();
    EXPECT_EQ(verifyClickHitTarget(checking, object, std::nullopt, *point), test.expected) << test.name;
  }
}

TEST_F(ClickPageChecks, ThePointLiesOnTheVisiblePartOfTheElementOrNowhere) {
  const auto plain = pointOf(byID("plain"));
  EXPECT_EQ(plain, (BrowserPageClickPoint{80, 40}));

  auto measuring = session();
  const auto viewport = readCSSViewportSize(measuring);
  ASSERT_TRUE(viewport);
  const auto pastEdge = pointOf(byID("past-edge"));
  ASSERT_TRUE(pastEdge);
  // 60 of its 120 pixels are inside: the centre of those.
  EXPECT_NEAR(pastEdge->x, viewport->width - 30, 0.01);
  EXPECT_NEAR(pastEdge->y, 40, 0.01);

  const auto farBefore = readContentQuads(measuring, backendNodeOf(byID("far")));
  ASSERT_TRUE(farBefore);
  EXPECT_EQ(clickablePointInViewport(*farBefore, *viewport),
            std::unexpected(checkFailed(Kind::noClickablePoint,
                                        "no content quad has more than 0.99 CSS pixel area in the viewport", true)));
  evaluate("window.scrollTo(0, 2900)");
  const auto farAfter = readContentQuads(measuring, backendNodeOf(byID("far")));
  ASSERT_TRUE(farAfter);
  EXPECT_FALSE(contentQuadsEqual(*farBefore, *farAfter));
  EXPECT_EQ(clickablePointInViewport(*farAfter, *viewport), (BrowserPageClickPoint{80, 120}));
}

TEST_F(ClickPageChecks, AWrappedElementIsAimedAtOnItsFirstLineInTheViewport) {
  auto measuring = session();
  const auto wrapped = backendNodeOf(byID("wrapped"));
  const auto viewport = readCSSViewportSize(measuring);
  const auto lines = readContentQuads(measuring, wrapped);
  ASSERT_TRUE(viewport && lines);
  ASSERT_GE(lines->size(), 2u);
  const auto centre = [](const BrowserPageContentQuad& quad) {
    return BrowserPageClickPoint{(quad[0] + quad[2] + quad[4] + quad[6]) / 4,
                                 (quad[1] + quad[3] + quad[5] + quad[7]) / 4};
  };
  EXPECT_EQ(clickablePointInViewport(*lines, *viewport), centre(lines->front()));

  // Scrolled until the first line is just above the viewport, the second line is aimed at, and hits.
  const auto firstBottom = std::max(lines->front()[5], lines->front()[7]);
  evaluate("window.scrollTo(0, " + std::to_string(static_cast<int>(std::ceil(firstBottom))) + ")");
  const auto scrolled = readContentQuads(measuring, wrapped);
  ASSERT_TRUE(scrolled);
  const auto point = clickablePointInViewport(*scrolled, *viewport);
  ASSERT_TRUE(point);
  EXPECT_EQ(*point, centre((*scrolled)[1]));
  EXPECT_TRUE(verifyClickHitTarget(measuring, objectOf(byID("wrapped")), std::nullopt, *point));
}

TEST_F(ClickPageChecks, AnElementOfAnotherSitesFrameIsCheckedInTheFramesOwnWorld) {
  auto framing = session();
  const auto frameID = frameOwnedBy(byID("other-site"));
  auto route = resolveFlatFrameRoute(framing, frameID);
  ASSERT_TRUE(route) << route.error().code();
  const foundation::JsonObject worldParameters{{"frameId", frameID}, {"worldName", "corvane-talvo-locator-v1"}};
  auto world = framing.sendCommand("Page.createIsolatedWorld", worldParameters, std::nullopt, {}, route->sessionID);
  ASSERT_TRUE(world) << world.error().code();
  const auto contextID = *world->find("executionContextId")->ifInteger();
  const auto objectIn = [&](const std::string& id) {
    auto object = framing.sendCommand(
        "DOM.resolveNode",
        foundation::JsonObject{{"backendNodeId", backendNodeOf(byID(id), route->sessionID)},
                               {"executionContextId", contextID}},
        std::nullopt, {}, route->sessionID);
    return *object.value().find("object")->findString("objectId");
  };
  const auto halfOut = objectIn("half-out");
  EXPECT_TRUE(checkClickActionability(framing, halfOut, false, true, route->sessionID));
  EXPECT_EQ(checkClickActionability(framing, halfOut, false, false, route->sessionID),
            std::unexpected(checkFailed(Kind::notVisibleOrStable, "element is disconnected or child-frame scoped")));
  // The button runs from 250 to 350 in a frame 300 wide, from 50 to 90 down.
  const auto point = childFrameClickPoint(framing, halfOut, route->sessionID);
  EXPECT_EQ(point, (BrowserPageClickPoint{275, 70}));
  EXPECT_TRUE(verifyClickHitTarget(framing, halfOut, route->sessionID, point.value_or(BrowserPageClickPoint{})));
  EXPECT_EQ(childFrameClickPoint(framing, objectIn("inner"), route->sessionID), (BrowserPageClickPoint{70, 40}));

  evaluate(byID("half-out") + ".style.display = 'none'", route->sessionID);
  EXPECT_EQ(childFrameClickPoint(framing, halfOut, route->sessionID),
            std::unexpected(checkFailed(Kind::geometryInvalid, "child click point response invalid")));
  (void)framing.endFlatSessionSubscription();
}

}  // namespace
}  // namespace browser_provider
