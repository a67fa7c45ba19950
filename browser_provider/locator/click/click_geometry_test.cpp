// The click point chosen from content quads, the stability comparison, and the reading of quads and
// viewport sizes from DevTools answers of every shape (a scripted connection gives those a page cannot).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/locator/click/click_geometry.hpp"
#include "browser_provider/locator/click/testing/scripted_page_connection.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageClickFailureKind;

Failure geometryFailure(Kind kind, std::string evidence) {
  return testing::clickFailedBeforeInput(kind, std::move(evidence), true);
}

// A rectangle from (left, top) to (right, bottom), corners clockwise from the top left.
BrowserPageContentQuad box(double left, double top, double right, double bottom) {
  return {left, top, right, top, right, bottom, left, bottom};
}

TEST(ClickGeometry, ChoosesTheMeanOfTheFirstQuadVisibleInTheViewport) {
  const BrowserPageViewportSize viewport{800, 600};
  const auto noPoint = geometryFailure(Kind::noClickablePoint,
                                       "no content quad has more than 0.99 CSS pixel area in the viewport");
  struct Case {
    const char* name;
    BrowserPageContentQuads quads;
    std::expected<BrowserPageClickPoint, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"inside", {box(10, 20, 30, 40)}, BrowserPageClickPoint{20, 30}},
      {"wholly above, then a visible one", {box(10, -50, 30, -10), box(100, 100, 110, 120)},
       BrowserPageClickPoint{105, 110}},
      {"below the viewport clamps to a line", {box(10, 700, 30, 900)}, std::unexpected(noPoint)},
      {"past the right edge", {box(790, 10, 900, 30)}, BrowserPageClickPoint{795, 20}},
      {"negative corner clamps to 0", {box(-20, -20, 20, 20)}, BrowserPageClickPoint{10, 10}},
      {"the first of two visible quads wins", {box(0, 0, 10, 10), box(100, 100, 200, 200)},
       BrowserPageClickPoint{5, 5}},
      // 0.99 by 1 is exactly the bound and is refused; a hair more is taken.
      {"area exactly 0.99", {box(0, 0, 0.99, 1)}, std::unexpected(noPoint)},
      {"area just above 0.99", {box(0, 0, 0.995, 1)}, BrowserPageClickPoint{0.4975, 0.5}},
      {"corners counter-clockwise", {{10, 20, 10, 40, 30, 40, 30, 20}}, BrowserPageClickPoint{20, 30}},
      {"rotated square", {{50, 40, 60, 50, 50, 60, 40, 50}}, BrowserPageClickPoint{50, 50}},
      {"the viewport's far corner itself", {box(800, 600, 900, 700)}, std::unexpected(noPoint)},
      {"one pixel up to the far corner", {box(798.5, 598.5, 900, 700)}, BrowserPageClickPoint{799.25, 599.25}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(clickablePointInViewport(test.quads, viewport), test.expected) << test.name;
  }
}

TEST(ClickGeometry, ReadingsWithinHalfAPixelAreTheSame) {
  const BrowserPageContentQuads reading{box(10, 10, 20, 20), box(30, 30, 40, 40)};
  const auto moved = [&](std::size_t quad, std::size_t coordinate, double by) {
    auto other = reading;
    other[quad][coordinate] += by;
    return other;
  };
  struct Case {
    const char* name;
    BrowserPageContentQuads other;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"same", reading, true},
      {"0.5 in the last coordinate", moved(1, 7, 0.5), true},
      {"-0.5 in the first", moved(0, 0, -0.5), true},
      {"0.51 in one coordinate", moved(1, 3, 0.51), false},
      {"one quad fewer", {reading.front()}, false},
  };
  for (const auto& test : cases) EXPECT_EQ(contentQuadsEqual(reading, test.other), test.equal) << test.name;
}

std::string quadsAnswer(std::size_t count, const std::string& quad = "[0,0,10,0,10,10,0,10]") {
  std::string text = "{\"quads\":[";
  for (std::size_t index = 0; index < count; ++index) text += (index == 0 ? "" : ",") + quad;
  return text + "]}";
}

TEST(ClickGeometry, ReadsContentQuadsWithinTheirLimits) {
  const auto noQuad = geometryFailure(Kind::noClickablePoint, "DOM.getContentQuads returned no bounded quad");
  const auto shape = geometryFailure(Kind::geometryInvalid, "content quad shape invalid");
  const auto coordinate = geometryFailure(Kind::geometryInvalid, "content quad coordinate invalid");
  struct Case {
    const char* name;
    std::string answer;
    std::expected<BrowserPageContentQuads, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"an unsigned integer past 1e9", R"({"quads":[[0,1,2.5,-3,1000000000,-1000000000,18446744073709551615,7]]})",
       std::unexpected(coordinate)},
      {"bounds and number kinds", R"({"quads":[[0,1,2.5,-3,1000000000,-1000000000,1e9,7]],"extra":1})",
       BrowserPageContentQuads{{0, 1, 2.5, -3, 1e9, -1e9, 1e9, 7}}},
      {"order kept", R"({"quads":[[1,1,1,1,1,1,1,1],[2,2,2,2,2,2,2,2]]})",
       BrowserPageContentQuads{{1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}}},
      {"256 quads", quadsAnswer(256), BrowserPageContentQuads(256, box(0, 0, 10, 10))},
      {"257 quads", quadsAnswer(257), std::unexpected(noQuad)},
      {"no quad", quadsAnswer(0), std::unexpected(noQuad)},
      {"no quads member", R"({"model":{}})", std::unexpected(noQuad)},
      {"quads not an array", R"({"quads":{}})", std::unexpected(noQuad)},
      {"answer not an object", R"([[0,0,1,0,1,1,0,1]])", std::unexpected(noQuad)},
      {"seven numbers", R"({"quads":[[0,0,1,0,1,1,0]]})", std::unexpected(shape)},
      {"nine numbers", R"({"quads":[[0,0,1,0,1,1,0,1,2]]})", std::unexpected(shape)},
      {"a quad that is no array", R"({"quads":[{"x":1}]})", std::unexpected(shape)},
      {"a later bad quad fails the reading", R"({"quads":[[0,0,1,0,1,1,0,1],[0,0,1]]})", std::unexpected(shape)},
      {"a string", R"({"quads":[[0,0,"1",0,1,1,0,1]]})", std::unexpected(coordinate)},
      {"2e9", R"({"quads":[[0,0,2e9,0,1,1,0,1]]})", std::unexpected(coordinate)},
      {"null", R"({"quads":[[0,0,null,0,1,1,0,1]]})", std::unexpected(coordinate)},
      {"a boolean", R"({"quads":[[0,0,true,0,1,1,0,1]]})", std::unexpected(coordinate)},
  };
  for (const auto& test : cases) {
    testing::ScriptedClickSession bed;
    bed.answerWith(testJSON(test.answer));
    EXPECT_EQ(readContentQuads(bed.session, 42), test.expected) << test.name;
    ASSERT_EQ(bed.connection.commands.size(), 1u);
    EXPECT_EQ(bed.connection.commands[0].method, "DOM.getContentQuads");
    EXPECT_EQ(bed.connection.commands[0].parameters, testJSON(R"({"backendNodeId":42})"));
    EXPECT_EQ(bed.connection.commands[0].sessionID, std::nullopt);
  }
}

TEST(ClickGeometry, ReadsTheVisualViewportElseTheLayoutViewport) {
  const auto invalid = geometryFailure(Kind::geometryInvalid, "CSS viewport metrics invalid");
  struct Case {
    const char* name;
    std::string answer;
    std::expected<BrowserPageViewportSize, Failure> expected;
  };
  const std::vector<Case> cases = {
      {"visual viewport", R"({"cssVisualViewport":{"clientWidth":785.5,"clientHeight":600},
                              "cssLayoutViewport":{"clientWidth":800,"clientHeight":600}})",
       BrowserPageViewportSize{785.5, 600}},
      {"only the layout viewport", R"({"cssLayoutViewport":{"clientWidth":800,"clientHeight":600}})",
       BrowserPageViewportSize{800, 600}},
      {"visual viewport not an object",
       R"({"cssVisualViewport":[],"cssLayoutViewport":{"clientWidth":1,"clientHeight":2}})",
       BrowserPageViewportSize{1, 2}},
      {"bad visual sizes do not fall back", R"({"cssVisualViewport":{"clientWidth":0,"clientHeight":600},
                                               "cssLayoutViewport":{"clientWidth":800,"clientHeight":600}})",
       std::unexpected(invalid)},
      {"largest side", R"({"cssLayoutViewport":{"clientWidth":1000000,"clientHeight":1000000}})",
       BrowserPageViewportSize{1e6, 1e6}},
      {"one past the largest", R"({"cssLayoutViewport":{"clientWidth":1000001,"clientHeight":600}})",
       std::unexpected(invalid)},
      {"negative", R"({"cssLayoutViewport":{"clientWidth":800,"clientHeight":-1}})", std::unexpected(invalid)},
      {"a string side", R"({"cssLayoutViewport":{"clientWidth":"800","clientHeight":600}})", std::unexpected(invalid)},
      {"a side missing", R"({"cssLayoutViewport":{"clientWidth":800}})", std::unexpected(invalid)},
      {"no viewport", R"({"contentSize":{}})", std::unexpected(invalid)},
      {"empty answer", R"({})", std::unexpected(invalid)},
      {"answer not an object", R"(7)", std::unexpected(invalid)},
  };
  for (const auto& test : cases) {
    testing::ScriptedClickSession bed;
    bed.answerWith(testJSON(test.answer));
    EXPECT_EQ(readCSSViewportSize(bed.session), test.expected) << test.name;
    ASSERT_EQ(bed.connection.methods(), std::vector<std::string>{"Page.getLayoutMetrics"});
    EXPECT_EQ(bed.connection.commands[0].parameters, testJSON("{}"));
  }
}

TEST(ClickGeometry, PassesAFailedCommandOnUnchanged) {
  const auto failed = Failure::debuggerCommandFailed("DOM.getContentQuads", "API_ERROR", "No node found");
  testing::ScriptedClickSession bed;
  bed.connection.answer = [&](const auto&) {
    return std::unexpected(Failure::zurireviAPIError("API_ERROR", "No node found"));
  };
  EXPECT_EQ(readContentQuads(bed.session, 1), std::unexpected(failed));
  EXPECT_EQ(readCSSViewportSize(bed.session),
            std::unexpected(Failure::debuggerCommandFailed("Page.getLayoutMetrics", "API_ERROR", "No node found")));
}

}  // namespace
}  // namespace browser_provider
