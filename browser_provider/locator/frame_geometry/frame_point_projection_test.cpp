// The arithmetic of carrying a point out of a frame, and of a frame's visible part: no page needed.
#include "browser_provider/locator/frame_geometry/frame_point_projection.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "browser_provider/locator/frame_geometry/frame_visible_rectangle.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Point = BrowserLocatorFramePoint;

std::unexpected<Failure> domFailure(const char* evidence) {
  return std::unexpected(Failure::pageSnapshotInvalid("browser.page.domCUA", evidence));
}

TEST(BrowserLocatorFramePointProjection, FollowsTheOwnersQuadAndClientSize) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> box{10, 20, 310, 20, 310, 170, 10, 170};
  // A 200 x 100 owner turned by 90 degrees about its top left corner (100, 50): x runs down, y runs left.
  const std::vector<double> turned{100, 50, 100, 250, 0, 250, 0, 50};
  // Scaled to half its size: 300 x 150 of client area in 150 x 75 of the parent.
  const std::vector<double> halved{10, 20, 160, 20, 160, 95, 10, 95};
  struct Case {
    const char* name;
    std::optional<double> width, height;
    std::vector<double> quad;
    Point point;
    std::expected<Point, Failure> expected;
  };
  const Case cases[] = {
      {"an upright owner", 300, 150, box, {150, 75}, Point{160, 95}},
      {"its top left corner", 300, 150, box, {0, 0}, Point{10, 20}},
      {"a turned owner", 200, 100, turned, {50, 25}, Point{75, 100}},
      {"a scaled owner", 300, 150, halved, {150, 75}, Point{85, 57.5}},
      {"no size: moved by the smallest corner", std::nullopt, 150, turned, {5, 6}, Point{5, 56}},
      {"seven numbers", 300, 150, {10, 20, 310, 20, 310, 170, 10}, {1, 1}, domFailure("frame-content-quad-invalid")},
      {"a corner beyond reach",
       300,
       150,
       {10, 20, 1e9 + 1, 20, 310, 170, 10, 170},
       {1, 1},
       domFailure("frame-content-quad-invalid")},
      {"a corner not finite",
       300,
       150,
       {10, 20, inf, 20, 310, 170, 10, 170},
       {1, 1},
       domFailure("frame-content-quad-invalid")},
      {"no width", 0, 150, box, {1, 1}, domFailure("frame-client-size-invalid")},
      {"a negative height", 300, -1, box, {1, 1}, domFailure("frame-client-size-invalid")},
      {"an endless width", inf, 150, box, {1, 1}, domFailure("frame-client-size-invalid")},
      {"a point carried beyond reach", 1e-3, 150, box, {1e7, 1}, domFailure("frame-projected-point-invalid")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(projectPointIntoFrame(c.width, c.height, c.quad, c.point), c.expected) << c.name;
}

TEST(BrowserLocatorFrameVisibleRectangle, ClipsTheFrameRelativeToItsOrigin) {
  const auto rectangle = [](Json x, Json y, Json width, Json height) {
    return Json(JsonObject{
        {"x", std::move(x)}, {"y", std::move(y)}, {"width", std::move(width)}, {"height", std::move(height)}});
  };
  const auto visible = [](double x, double y, double width, double height) {
    return std::optional<JsonObject>(
        JsonObject{{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"scale", 1.0}});
  };
  const Json frame = rectangle(100, 50, 300, 200);
  struct Case {
    const char* name;
    Json frame;
    Json clip;
    std::expected<std::optional<JsonObject>, Failure> expected;
  };
  const auto invalid = domFailure("frame-visible-rectangle-invalid");
  const Case cases[] = {
      {"a clip over the frame's origin", frame, rectangle(0, 0, 250, 120), visible(0, 0, 150, 70)},
      {"a clip inside the frame", frame, rectangle(150.5, 60, 50, std::uint64_t{40}), visible(50.5, 10, 50, 40)},
      {"a clip touching an edge", frame, rectangle(400, 50, 10, 10), std::optional<JsonObject>()},
      {"an empty clip", frame, rectangle(120, 60, 0, 10), std::optional<JsonObject>()},
      {"a clip of negative size", frame, rectangle(120, 60, -5, 10), std::optional<JsonObject>()},
      {"a frame of width 0", rectangle(100, 50, 0, 200), rectangle(0, 0, 250, 120), invalid},
      {"an empty frame object", JsonObject{}, rectangle(0, 0, 250, 120), invalid},
      {"a clip that is no object", frame, Json("clip"), invalid},
      {"a member that is no number", frame, rectangle("0", 0, 250, 120), invalid},
      {"a member not finite", frame, rectangle(std::numeric_limits<double>::quiet_NaN(), 0, 250, 120), invalid},
  };
  for (const Case& c : cases) EXPECT_EQ(frameVisibleRectangle(c.frame, c.clip), c.expected) << c.name;
}

}  // namespace
}  // namespace browser_provider
