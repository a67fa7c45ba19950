#include "browser_provider/page_operations/pointer_drag/css_viewport.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

TEST(CSSViewportSize, TakesTheVisualViewportThenTheLayoutOneWithinTheBounds) {
  struct Case {
    const char* metrics;
    std::optional<BrowserPageCSSViewportSize> size;  // none: "CSS viewport metrics invalid"
  };
  const std::vector<Case> cases = {
      {R"({"cssVisualViewport": {"clientWidth": 800, "clientHeight": 600.5}})", {{800, 600.5}}},
      {R"({"cssLayoutViewport": {"clientWidth": 1024, "clientHeight": 700}})", {{1024, 700}}},
      // A visual viewport without valid sizes does not fall back to the layout viewport.
      {R"({"cssVisualViewport": {"clientWidth": 0, "clientHeight": 600},
           "cssLayoutViewport": {"clientWidth": 1024, "clientHeight": 700}})",
       std::nullopt},
      {R"({"cssVisualViewport": {"clientWidth": 1000000, "clientHeight": 1}})", {{1000000, 1}}},
      {R"({"cssVisualViewport": {"clientWidth": 1000000.5, "clientHeight": 1}})", std::nullopt},
      {R"({"cssVisualViewport": {"clientWidth": "800", "clientHeight": 600}})", std::nullopt},
      {R"({"cssVisualViewport": {"clientWidth": 800}})", std::nullopt},
      {R"({"cssContentSize": {"width": 800}})", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto metrics = foundation::readJson(c.metrics);
    ASSERT_TRUE(metrics) << c.metrics;
    const auto size = cssViewportSize(*metrics);
    if (!c.size) {
      EXPECT_EQ(size.error(),
                BrowserProgramFailure::pagePointerMoveFailed(BrowserPagePointerMoveFailureKind::geometryInvalid,
                                                             "CSS viewport metrics invalid", false))
          << c.metrics;
      continue;
    }
    ASSERT_TRUE(size) << c.metrics;
    EXPECT_EQ(size->width, c.size->width) << c.metrics;
    EXPECT_EQ(size->height, c.size->height) << c.metrics;
  }
}

TEST(CSSViewportSize, APathFitsWhenEveryPointLiesInsideTheHalfOpenViewport) {
  const BrowserPageCSSViewportSize viewport{800, 600};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(pathFitsViewport({}, viewport));
  EXPECT_TRUE(pathFitsViewport({{0, 0}, {799.5, 599.5}}, viewport));
  EXPECT_FALSE(pathFitsViewport({{0, 0}, {800, 10}}, viewport));
  EXPECT_FALSE(pathFitsViewport({{10, 600}}, viewport));
  EXPECT_FALSE(pathFitsViewport({{-0.5, 10}}, viewport));
  EXPECT_FALSE(pathFitsViewport({{nan, 10}}, viewport));
}

}  // namespace
}  // namespace browser_provider
