#include "app/shared_ui/style/corvane_talvo_guidance_up_arrow.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace wayfern {
namespace {

TEST(CorvaneTalvoGuidanceUpArrowShape, VisitsTipHeadAndShaftInOrder) {
  auto points = CorvaneTalvoGuidanceUpArrowShape::points(0, 0, 23, 28);
  const double mid = 11.5, shoulder = 0.42 * 28;
  const std::array<ArrowPoint, 7> expected{{{mid, 0},
                                            {23, shoulder},
                                            {mid + 4.6, shoulder},
                                            {mid + 4.6, 28},
                                            {mid - 4.6, 28},
                                            {mid - 4.6, shoulder},
                                            {0, shoulder}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(points[i].x, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(points[i].y, expected[i].y) << i;
  }
  EXPECT_NEAR(points[1].y, 11.76, 1e-9);
  EXPECT_NEAR(points[3].x - points[4].x, 9.2, 1e-9);
}

TEST(CorvaneTalvoGuidanceUpArrowShape, FollowsAnOffsetRectangle) {
  auto points = CorvaneTalvoGuidanceUpArrowShape::points(10, 20, 50, 100);
  EXPECT_EQ(points[0], (ArrowPoint{35, 20}));
  EXPECT_EQ(points[1], (ArrowPoint{60, 62}));
  EXPECT_EQ(points[4], (ArrowPoint{25, 120}));
  EXPECT_EQ(points[6], (ArrowPoint{10, 62}));
}

struct ArrowPixels {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{nullptr, cairo_surface_destroy};

  // Drawn at four times the frame so single pixels sit well inside each area.
  ArrowPixels() {
    surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 23 * 4, 28 * 4));
    cairo_t* cairo = cairo_create(surface.get());
    cairo_scale(cairo, 4, 4);
    CorvaneTalvoGuidanceUpArrow::drawArrow(cairo, 23, 28);
    cairo_destroy(cairo);
    cairo_surface_flush(surface.get());
  }
  // Premultiplied ARGB of the pixel at frame coordinates.
  std::uint32_t at(double x, double y) const {
    auto* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    return *reinterpret_cast<const std::uint32_t*>(data + static_cast<int>(y * 4) * stride +
                                                   static_cast<int>(x * 4) * 4);
  }
};

TEST(CorvaneTalvoGuidanceUpArrow, FillsBlueOutlinesWhiteAndLeavesTheRestClear) {
  ArrowPixels pixels;
  EXPECT_EQ(pixels.at(11.5, 9), 0xFF0F7AFAu) << "inside the head";
  EXPECT_EQ(pixels.at(11.5, 22), 0xFF0F7AFAu) << "inside the shaft";
  EXPECT_EQ(pixels.at(2, 24), 0u) << "beside the shaft";
  EXPECT_EQ(pixels.at(2, 2), 0u) << "beside the tip";
  // On the shaft's bottom edge the white outline covers the blue at 0.92.
  std::uint32_t edge = pixels.at(11.5, 27.9);
  EXPECT_GT((edge >> 16) & 0xFF, 0xE0u);
  EXPECT_GT(edge & 0xFF, 0xE0u);
}

}  // namespace
}  // namespace wayfern
