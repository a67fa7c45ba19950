#include "app/windows/observation_model/global_coordinates.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace wayfern {
namespace global_coordinates_test {

// The frame (0, 0)..(1440, 900): its left and bottom edges are inside, its right and top edges are not.
TEST(GeometryRectContainsPoint, IsHalfOpenAtEveryEdgeAndCorner) {
  const GeometryRect frame{0, 0, 1440, 900};
  struct Case {
    GeometryPoint point;
    bool inside;
  };
  const Case cases[] = {
      {{0, 0}, true},       {{0, 450}, true},       {{700, 0}, true},       {{1439.5, 899.5}, true},
      {{1440, 450}, false}, {{700, 900}, false},    {{1440, 900}, false},   {{0, 900}, false},
      {{1440, 0}, false},   {{-0.001, 450}, false}, {{700, -0.001}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame.containsPoint(c.point), c.inside) << c.point.x << ", " << c.point.y;
  }
  // A frame given with a negative size is read standardized.
  EXPECT_TRUE((GeometryRect{1440, 900, -1440, -900}).containsPoint({0, 0}));
  EXPECT_FALSE((GeometryRect{1440, 900, -1440, -900}).containsPoint({1440, 900}));
}

TEST(GeometryRectIntersection, TellsTouchingRectanglesFromDisjointOnes) {
  const GeometryRect base{0, 0, 100, 100};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    GeometryRect other;
    std::optional<GeometryRect> shared;
  };
  const Case cases[] = {
      {"overlapping", {50, 60, 100, 100}, GeometryRect{50, 60, 50, 40}},
      {"inside", {10, 20, 30, 40}, GeometryRect{10, 20, 30, 40}},
      {"touching on the right", {100, 10, 50, 50}, GeometryRect{100, 10, 0, 50}},
      {"touching on top", {10, 100, 50, 50}, GeometryRect{10, 100, 50, 0}},
      {"touching on the left", {-50, 10, 50, 50}, GeometryRect{0, 10, 0, 50}},
      {"touching at a corner", {100, 100, 10, 10}, GeometryRect{100, 100, 0, 0}},
      {"apart on the right", {100.5, 10, 50, 50}, std::nullopt},
      {"apart below", {10, -60, 50, 50}, std::nullopt},
      {"negative size read standardized", {150, 150, -100, -100}, GeometryRect{50, 50, 50, 50}},
      {"not a number", {nan, 0, 10, 10}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base.intersection(c.other), c.shared) << c.name;
    EXPECT_EQ(c.other.intersection(base), c.shared) << c.name << " (swapped)";
  }
}

TEST(GeometryRectIntegral, RoundsTheMinimumEdgesDownAndTheMaximumEdgesUp) {
  struct Case {
    GeometryRect rect;
    GeometryRect integral;
  };
  const Case cases[] = {
      {{1435, 786, 56, 56}, {1435, 786, 56, 56}}, {{1435.4, 786.6, 56, 56}, {1435, 786, 57, 57}},
      {{0.5, 0.5, 0.5, 0.5}, {0, 0, 1, 1}},       {{-1.5, -2.25, 1, 1}, {-2, -3, 2, 2}},
      {{10.2, 10.2, -0.4, -0.4}, {9, 9, 2, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rect.integral(), c.integral) << c.rect.x << ", " << c.rect.y;
  }
}

}  // namespace global_coordinates_test
}  // namespace wayfern
