#include "app/owned_windows/alpha_shape.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace wayfern {
namespace {

// An image drawn in text: '#' opaque, '+' half opaque (alpha 128), '.' faint (alpha 127), ' ' clear.
std::vector<std::uint8_t> imageOf(const std::vector<std::string>& rows, int stride) {
  std::vector<std::uint8_t> pixels(std::size_t(stride) * rows.size(), 0xEE);  // padding that is never read
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      const char c = rows[y][x];
      const std::uint32_t alpha = c == '#' ? 255 : c == '+' ? 128 : c == '.' ? 127 : 0;
      const std::uint32_t pixel = alpha << 24 | (alpha / 2) << 16;
      std::memcpy(pixels.data() + y * std::size_t(stride) + x * 4, &pixel, 4);
    }
  }
  return pixels;
}

struct ShapeCase {
  const char* name;
  std::vector<std::string> rows;
  std::vector<ShapeRectangle> expected;
};

TEST(AlphaShapeTest, CoversExactlyThePixelsAtLeastHalfOpaque) {
  const std::vector<ShapeCase> cases = {
      {"all clear", {"    ", "    "}, {}},
      {"all opaque joins into one", {"###", "###", "###"}, {{0, 0, 3, 3}}},
      {"faint edge is cut, half opaque kept", {".++.", ".##."}, {{1, 0, 2, 2}}},
      {"two runs in a row", {"## ##"}, {{0, 0, 2, 1}, {3, 0, 2, 1}}},
      {"a figure: rows join while their runs repeat", {" ## ", "####", "####", " ## "},
       {{1, 0, 2, 1}, {0, 1, 4, 2}, {1, 3, 2, 1}}},
      {"a clear row splits equal runs", {"##", "  ", "##"}, {{0, 0, 2, 1}, {0, 2, 2, 1}}},
      {"run reaching the right edge", {"  ##"}, {{2, 0, 2, 1}}},
  };
  for (const auto& shapeCase : cases) {
    const int width = int(shapeCase.rows.front().size());
    const int height = int(shapeCase.rows.size());
    const int stride = width * 4 + 8;
    const auto pixels = imageOf(shapeCase.rows, stride);
    EXPECT_EQ(opaqueRectangles(pixels, width, height, stride, 128), shapeCase.expected) << shapeCase.name;
    // The same coverage as an A8 mask, one byte a pixel.
    const int maskStride = width + 3;
    std::vector<std::uint8_t> mask(std::size_t(maskStride) * std::size_t(height), 0xEE);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, pixels.data() + std::size_t(y * stride + x * 4), 4);
        mask[std::size_t(y * maskStride + x)] = std::uint8_t(pixel >> 24);
      }
    }
    EXPECT_EQ(opaqueRectanglesOfMask(mask, width, height, maskStride, 128), shapeCase.expected)
        << shapeCase.name << " (mask)";
  }
}

TEST(AlphaShapeTest, RefusesBuffersTooSmallForTheirSize) {
  const auto pixels = imageOf({"##", "##"}, 8);
  EXPECT_TRUE(opaqueRectangles(pixels, 2, 3, 8, 128).empty());   // fewer rows than said
  EXPECT_TRUE(opaqueRectangles(pixels, 3, 2, 8, 128).empty());   // a stride shorter than a row
  EXPECT_TRUE(opaqueRectangles(pixels, 0, 2, 8, 128).empty());
}

}  // namespace
}  // namespace wayfern
